/*
 * Keeps library rows and the catalog tree in one SQLite database, held in a file or in memory.
 * Opening it picks a root folder, refuses stores it can't use, sets the connection up and creates
 * the tables. After that, the saving and deleting methods run their SQL inside transaction(),
 * which notes what changed and emits the signals only after the commit. Rows pass through shared
 * bind and read helpers that depend on one column order. Catalog deletion relies on foreign keys
 * being switched on and on a trigger in the schema.
 */
#include "Lumaveil/Store/DataStore.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/FileURL.h"

#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace lumaveil {

namespace {

constexpr int schemaVersion = 1;

// Runs only for a store at version 0, so editing this text doesn't alter existing stores. Date
// columns hold milliseconds since 1970 in UTC. The UNIQUE on lumaveils.identifier is what the ON
// CONFLICT clause in saveLumaveil() needs; without it SQLite rejects that statement.
const char* const schema = R"SQL(
CREATE TABLE lumaveils (
    id INTEGER PRIMARY KEY,
    identifier TEXT NOT NULL UNIQUE,
    recordID TEXT,
    type TEXT,
    title TEXT,
    details TEXT,
    categoryIdentifier TEXT,
    tags TEXT,
    keywords TEXT,
    contentRating TEXT,
    checksum TEXT,
    sourceChecksum TEXT,
    appVersion TEXT,
    version INTEGER NOT NULL DEFAULT 0,
    width INTEGER NOT NULL DEFAULT 0,
    height INTEGER NOT NULL DEFAULT 0,
    duration REAL NOT NULL DEFAULT 0,
    fileSize INTEGER NOT NULL DEFAULT 0,
    bitrate INTEGER NOT NULL DEFAULT 0,
    thumbnailTimestamp REAL NOT NULL DEFAULT 0,
    linkTitle TEXT,
    linkURL TEXT,
    insertedAt INTEGER,
    createdAt INTEGER,
    modifiedAt INTEGER,
    submissionID TEXT,
    dominantColors BLOB
);
CREATE INDEX lumaveils_recordID ON lumaveils(recordID);
CREATE INDEX lumaveils_insertedAt ON lumaveils(insertedAt);
CREATE TABLE catalogs (
    id INTEGER PRIMARY KEY,
    recordID TEXT,
    identifier TEXT,
    modificationDate INTEGER
);
CREATE INDEX catalogs_recordID ON catalogs(recordID);
CREATE TABLE catalog_pages (
    id INTEGER PRIMARY KEY,
    catalog_id INTEGER NOT NULL REFERENCES catalogs(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    recordID TEXT,
    identifier TEXT,
    title TEXT,
    symbol TEXT,
    matchingInterests TEXT,
    modificationDate INTEGER
);
CREATE INDEX catalog_pages_catalog ON catalog_pages(catalog_id, position);
CREATE TABLE catalog_sections (
    id INTEGER PRIMARY KEY,
    entity TEXT NOT NULL DEFAULT 'ShelfSection',
    recordID TEXT,
    identifier TEXT,
    modificationDate INTEGER,
    title TEXT,
    style TEXT,
    detailRoute TEXT,
    detailTitle TEXT,
    items BLOB
);
CREATE TABLE catalog_page_sections (
    page_id INTEGER NOT NULL REFERENCES catalog_pages(id) ON DELETE CASCADE,
    section_id INTEGER NOT NULL REFERENCES catalog_sections(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    PRIMARY KEY (page_id, position)
);
CREATE INDEX catalog_page_sections_section ON catalog_page_sections(section_id);
-- A section goes with the last page that lists it.
CREATE TRIGGER catalog_sections_orphaned AFTER DELETE ON catalog_page_sections
WHEN NOT EXISTS (SELECT 1 FROM catalog_page_sections WHERE section_id = OLD.section_id)
BEGIN
    DELETE FROM catalog_sections WHERE id = OLD.section_id;
END;
CREATE TABLE submissions (id INTEGER PRIMARY KEY, title TEXT);
CREATE TABLE users (id INTEGER PRIMARY KEY, recordID TEXT);
)SQL";

// The single source of the column order: bindLumaveil() and readLumaveil() follow it by position,
// so a column added here must be added at the same place in both. saveLumaveil() splits the text
// on a comma and one space, so keep exactly that separator. There are 26 names, a number
// saveLumaveil() also uses for its placeholders and its id parameter.
const char* const lumaveilColumns = "identifier, recordID, type, title, details, categoryIdentifier, tags, keywords, contentRating, checksum, "
                                    "sourceChecksum, appVersion, version, width, height, duration, fileSize, bitrate, thumbnailTimestamp, "
                                    "linkTitle, linkURL, insertedAt, createdAt, modifiedAt, submissionID, dominantColors";

// An absent value is stored as NULL and an empty string as empty text, so textColumn() can tell
// the two apart on the way back.
void bindText(SQLite::Statement& statement, int index, const std::optional<QString>& value)
{
    if (value)
        statement.bind(index, value->toStdString());
    else
        statement.bind(index);
}

// Stores milliseconds since the epoch, so one second past midnight UTC on 1 January 1970 becomes
// 1000. An invalid date is written as NULL, just like an absent one, and therefore reads back as
// absent.
void bindDate(SQLite::Statement& statement, int index, const std::optional<QDateTime>& value)
{
    if (value && value->isValid())
        statement.bind(index, static_cast<int64_t>(value->toMSecsSinceEpoch()));
    else
        statement.bind(index);
}

// The length is passed explicitly, so bytes after an embedded zero are kept. A present but empty
// array becomes a zero-length blob, not NULL.
void bindData(SQLite::Statement& statement, int index, const std::optional<QByteArray>& value)
{
    if (value)
        statement.bind(index, value->constData(), int(value->size()));
    else
        statement.bind(index);
}

std::optional<QString> textColumn(SQLite::Statement& statement, int index)
{
    const auto column = statement.getColumn(index);
    if (column.isNull())
        return std::nullopt;
    return QString::fromStdString(column.getString());
}

std::optional<QDateTime> dateColumn(SQLite::Statement& statement, int index)
{
    const auto column = statement.getColumn(index);
    if (column.isNull())
        return std::nullopt;
    // The stored number carries no time zone, so the result is given as UTC whatever zone the
    // saved date was in.
    return QDateTime::fromMSecsSinceEpoch(column.getInt64(), Qt::UTC);
}

std::optional<QByteArray> dataColumn(SQLite::Statement& statement, int index)
{
    const auto column = statement.getColumn(index);
    if (column.isNull())
        return std::nullopt;
    // The bytes are copied because SQLite's blob pointer is valid only until the statement is
    // stepped, reset or finalized.
    return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
}

// Binds the row's attributes, in lumaveilColumns order, from index 1.
void bindLumaveil(SQLite::Statement& statement, const Lumaveil& row)
{
    // SQLite parameters count from 1. The calls below must stay in the order of the column list,
    // since a swapped pair of text fields would be stored in the wrong columns without an error.
    // The last one binds parameter 26, leaving 27 free for the row id in an UPDATE.
    int i = 1;
    bindText(statement, i++, row.identifier);
    bindText(statement, i++, row.recordID);
    bindText(statement, i++, row.type);
    bindText(statement, i++, row.title);
    bindText(statement, i++, row.details);
    bindText(statement, i++, row.categoryIdentifier);
    bindText(statement, i++, row.tags);
    bindText(statement, i++, row.keywords);
    bindText(statement, i++, row.contentRating);
    bindText(statement, i++, row.checksum);
    bindText(statement, i++, row.sourceChecksum);
    bindText(statement, i++, row.appVersion);
    statement.bind(i++, static_cast<int64_t>(row.version));
    statement.bind(i++, static_cast<int64_t>(row.width));
    statement.bind(i++, static_cast<int64_t>(row.height));
    statement.bind(i++, row.duration);
    statement.bind(i++, static_cast<int64_t>(row.fileSize));
    statement.bind(i++, static_cast<int64_t>(row.bitrate));
    statement.bind(i++, row.thumbnailTimestamp);
    bindText(statement, i++, row.linkTitle);
    bindText(statement, i++, row.linkURL);
    bindDate(statement, i++, row.insertedAt);
    bindDate(statement, i++, row.createdAt);
    bindDate(statement, i++, row.modifiedAt);
    bindText(statement, i++, row.submissionID);
    bindData(statement, i++, row.dominantColors);
}

// Reads a row selected as "id, " + lumaveilColumns.
Lumaveil readLumaveil(SQLite::Statement& statement)
{
    Lumaveil row;
    // Result columns count from 0, and the id takes column 0. Each attribute is therefore read at
    // the same number it was bound at: identifier at 1, dominantColors at 26.
    int i = 0;
    row.rowID = statement.getColumn(i++).getInt64();
    row.identifier = textColumn(statement, i++);
    row.recordID = textColumn(statement, i++);
    row.type = textColumn(statement, i++);
    row.title = textColumn(statement, i++);
    row.details = textColumn(statement, i++);
    row.categoryIdentifier = textColumn(statement, i++);
    row.tags = textColumn(statement, i++);
    row.keywords = textColumn(statement, i++);
    row.contentRating = textColumn(statement, i++);
    row.checksum = textColumn(statement, i++);
    row.sourceChecksum = textColumn(statement, i++);
    row.appVersion = textColumn(statement, i++);
    row.version = statement.getColumn(i++).getInt64();
    row.width = statement.getColumn(i++).getInt64();
    row.height = statement.getColumn(i++).getInt64();
    row.duration = statement.getColumn(i++).getDouble();
    row.fileSize = statement.getColumn(i++).getInt64();
    row.bitrate = statement.getColumn(i++).getInt64();
    row.thumbnailTimestamp = statement.getColumn(i++).getDouble();
    row.linkTitle = textColumn(statement, i++);
    row.linkURL = textColumn(statement, i++);
    row.insertedAt = dateColumn(statement, i++);
    row.createdAt = dateColumn(statement, i++);
    row.modifiedAt = dateColumn(statement, i++);
    row.submissionID = textColumn(statement, i++);
    row.dominantColors = dataColumn(statement, i++);
    return row;
}

// Runs the statement to its end, so parameters must be bound beforehand. No matching rows gives an
// empty vector.
std::vector<Lumaveil> readLumaveils(SQLite::Statement& statement)
{
    std::vector<Lumaveil> rows;
    while (statement.executeStep())
        rows.push_back(readLumaveil(statement));
    return rows;
}

// Puts id in front of the shared columns, as readLumaveil() expects. The tail is pasted into the
// SQL unchanged, so pass only fixed clauses and hand values over with bind().
QString selectLumaveils(const char* tail)
{
    return QStringLiteral("SELECT id, %1 FROM lumaveils %2").arg(QString::fromLatin1(lumaveilColumns), QString::fromLatin1(tail));
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Some file systems record no creation time, and Qt then returns an invalid date, which is printed
// as unknown.
QString dateText(const QDateTime& date)
{
    return date.isValid() ? date.toUTC().toString(Qt::ISODate) : QStringLiteral("unknown");
}

// Describes one file for the load failure report. A missing file ends the block after its exists
// line, since size, dates and permissions would mean nothing.
QStringList fileBlock(const QString& path)
{
    QStringList lines{QStringLiteral("- ") + path};
    const QFileInfo info(path);
    if (!info.exists()) {
        lines << QStringLiteral("  exists: false");
        return lines;
    }
    lines << QStringLiteral("  exists: true") << QStringLiteral("  size: %1 bytes").arg(info.size())
          << QStringLiteral("  created: ") + dateText(info.birthTime()) << QStringLiteral("  modified: ") + dateText(info.lastModified())
          << QStringLiteral("  readable: ") + boolText(info.isReadable()) << QStringLiteral("  writable: ") + boolText(info.isWritable());
    return lines;
}

DataStoreError::Reason failureReason(const SQLite::Exception& error)
{
    // The low byte of an extended SQLite code is its primary code: SQLITE_CANTOPEN_ISDIR is 526,
    // and 526 & 0xff gives 14, SQLITE_CANTOPEN. Masking lets the cases below match either form.
    switch (error.getErrorCode() & 0xff) {
    case SQLITE_NOTADB: return DataStoreError::Reason::notADatabase;
    case SQLITE_CORRUPT: return DataStoreError::Reason::damaged;
    // checkSchemaVersion() throws with this code for a store that is too new, which is how that
    // case gets its own reason here.
    case SQLITE_MISMATCH: return DataStoreError::Reason::newerVersion;
    case SQLITE_READONLY: return DataStoreError::Reason::readOnly;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return DataStoreError::Reason::cannotOpen;
    default: return DataStoreError::Reason::other;
    }
}

QString userInfoText(const SQLite::Exception& error, const QString& storePath)
{
    return QStringLiteral("{NSSQLiteErrorDomain = %1; NSFilePath = \"%2\"}").arg(error.getErrorCode()).arg(storePath);
}

} // namespace

// Either leaves an open store at the current schema version or throws DataStoreError. Failures to
// find or create the root folder are reported with a message only; failures of the database also
// carry a reason and, for a store on disk, its path.
DataStore::DataStore(StorageOption storage, const QString& name, QObject* parent) : QObject(parent)
{
    switch (storage.kind) {
    case StorageOption::Kind::custom:
        m_rootUrl = QDir::cleanPath(storage.url);
        QDir().mkpath(m_rootUrl);
        break;
    case StorageOption::Kind::user: try { m_rootUrl = tovrani::FileURL::applicationSupportDirectory().toLocalFile();
        } catch (const tovrani::Error& error) {
            throw DataStoreError(QStringLiteral("Unable to initialize DataStore: ") + error.localizedDescription());
        }
        break;
    case StorageOption::Kind::transient:
        // The database itself lives in memory, but m_rootUrl still needs a real folder.
        // QTemporaryDir deletes that folder by default when it is destroyed, so it is kept as a
        // member.
        m_transientRoot = std::make_unique<QTemporaryDir>();
        if (!m_transientRoot->isValid())
            throw DataStoreError(QStringLiteral("Unable to initialize DataStore: ") + m_transientRoot->errorString());
        m_rootUrl = m_transientRoot->path();
        break;
    }
    const bool isTransient = storage.kind == StorageOption::Kind::transient;
    // The name matters only for stores on disk: a root of /data and the name Library give
    // /data/Library.sqlite. SQLite takes :memory: as a private database that vanishes with its
    // connection.
    m_storeUrl = isTransient ? QStringLiteral(":memory:") : m_rootUrl + QLatin1Char('/') + name + QStringLiteral(".sqlite");

    try {
        m_database = std::make_unique<SQLite::Database>(m_storeUrl.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Waits up to 5000 milliseconds for a lock held by another connection before a statement
        // fails as busy.
        m_database->setBusyTimeout(5000);
        // Checked before the journal mode is set, the first write to an existing file.
        if (sqlite3_db_readonly(m_database->getHandle(), "main") == 1)
            throw SQLite::Exception("The store file is read-only", SQLITE_READONLY);
        // Comes before any write, so a store from a newer schema is refused without being changed.
        checkSchemaVersion();
        // The argument 1 stops the check at the first problem. A sound database answers with the
        // single row ok; any other text describes the damage and goes into the error.
        const std::string check = m_database->execAndGet("PRAGMA quick_check(1)").getString();
        if (check != "ok")
            throw SQLite::Exception("The store is damaged: " + check, SQLITE_CORRUPT);
        // Write-ahead logging needs a file, so an in-memory store is left in its own journal mode.
        if (!isTransient)
            m_database->exec("PRAGMA journal_mode=WAL");
        m_database->exec("PRAGMA synchronous=FULL");
        // SQLite keeps this setting per connection, so it has to be made at every open. Without it
        // the ON DELETE CASCADE rules do nothing, and deleting a catalog would leave its pages,
        // links and sections behind. It also has no effect inside a transaction, so it stays
        // outside the one in migrate().
        m_database->exec("PRAGMA foreign_keys=ON");
        migrate();
    } catch (const SQLite::Exception& error) {
        // The report looks at the files on disk while the connection may still be open, so it can
        // show the WAL files as they were at the failure.
        const QString report = persistentStoreLoadFailureReport(m_storeUrl, sqliteErrorBlock(error, m_storeUrl));
        tovrani::logError(report);
        // Closes the connection before the error reaches the caller.
        m_database.reset();
        throw DataStoreError(QStringLiteral("Error loading catalog container: ") + QString::fromUtf8(error.what()) + QStringLiteral(", ")
                                 + userInfoText(error, m_storeUrl),
            failureReason(error), isTransient ? QString() : m_storeUrl);
    }
    tovrani::logInfo(QStringLiteral("Initialized data store at ") + m_storeUrl);
}

DataStore::~DataStore() = default;

// Accepts older and equal versions and throws for newer ones: with schemaVersion at 1, a stored 0
// or 1 passes and 2 is refused. The SQLite::Exception becomes a DataStoreError in the constructor.
void DataStore::checkSchemaVersion()
{
    const int version = m_database->execAndGet("PRAGMA user_version").getInt();
    if (version > schemaVersion)
        throw SQLite::Exception(
            QStringLiteral("The store has schema version %1; this program knows up to %2").arg(version).arg(schemaVersion).toStdString(),
            SQLITE_MISMATCH);
}

void DataStore::migrate()
{
    checkSchemaVersion();
    const int version = m_database->execAndGet("PRAGMA user_version").getInt();
    if (version == schemaVersion)
        return;
    // The tables and the new version number are committed together. If a statement fails, the
    // destructor rolls both back, and the next open starts again from the old version.
    SQLite::Transaction transaction(*m_database);
    // Each step is guarded by the version it brings the store up to, so that a store of any older
    // version runs just the steps it lacks.
    if (version < 1)
        m_database->exec(schema);
    m_database->exec(QStringLiteral("PRAGMA user_version=%1").arg(schemaVersion).toStdString());
    transaction.commit();
}

// Builds the text the constructor logs. Only the store path, the file blocks and the error block
// vary; the configuration lines are constant and aren't read from the database.
QString DataStore::persistentStoreLoadFailureReport(const QString& storePath, const QString& errorBlock)
{
    QStringList lines{
        QStringLiteral("Failed to load Core Data persistent store."),
        QStringLiteral("Store path: ") + storePath,
        QStringLiteral("Store type: SQLite"),
        QStringLiteral("Configuration: default"),
        QStringLiteral("Read-only: false"),
        QStringLiteral("Migrate automatically: true"),
        QStringLiteral("Infer mapping model automatically: true"),
        QStringLiteral("CloudKit mirroring enabled: false"),
        QStringLiteral("SQLite files:"),
    };
    // In WAL mode recent commits may still sit in the -wal file, with -shm as its shared index, so
    // all three files are described.
    for (const QString& path : {storePath, storePath + QStringLiteral("-wal"), storePath + QStringLiteral("-shm")})
        lines << fileBlock(path);
    lines << QStringLiteral("Error:") << errorBlock;
    return lines.join(QLatin1Char('\n'));
}

QString DataStore::sqliteErrorBlock(const SQLite::Exception& error, const QString& storePath, const QString& indent)
{
    QStringList lines{
        indent + QStringLiteral("- domain: SQLite"),
        indent + QStringLiteral("  code: %1").arg(error.getExtendedErrorCode()),
        indent + QStringLiteral("  description: ") + QString::fromUtf8(error.what()),
        indent + QStringLiteral("  userInfo: ") + userInfoText(error, storePath),
    };
    return lines.join(QLatin1Char('\n'));
}

// Runs the work atomically and emits at most one signal per entity, however many rows were
// touched. Any exception from the work undoes everything and is passed on without a signal.
void DataStore::transaction(const std::function<void()>& work)
{
    // A nested call joins the outermost transaction, since SQLite can't begin one inside another.
    // It has no savepoint: its writes are committed or rolled back with the outer work, and its
    // changes are signalled after the outer commit.
    if (m_transactionDepth > 0) {
        work();
        return;
    }
    m_lumaveilsChanged = false;
    m_catalogsChanged = false;
    {
        SQLite::Transaction transaction(*m_database);
        ++m_transactionDepth;
        try {
            work();
        } catch (...) {
            --m_transactionDepth;
            m_lumaveilsChanged = false;
            m_catalogsChanged = false;
            throw; // the transaction rolls back as it leaves
        }
        // Lowered before the commit, so that a commit that throws doesn't leave the depth at 1 and
        // make later calls run without a transaction.
        --m_transactionDepth;
        transaction.commit();
    }
    // Both flags are taken into locals first. A slot connected to the first signal may start
    // another transaction, which resets the members and would otherwise lose the second signal. By
    // now the commit is done, so slots read the new data.
    const bool lumaveils = std::exchange(m_lumaveilsChanged, false);
    const bool catalogs = std::exchange(m_catalogsChanged, false);
    if (lumaveils)
        Q_EMIT changed(Entity::lumaveil);
    if (catalogs)
        Q_EMIT changed(Entity::catalog);
}

// Only sets a flag. Call it from work running inside transaction(): a flag set outside is cleared
// when the next transaction starts, and no signal follows.
void DataStore::markChanged(Entity entity)
{
    (entity == Entity::lumaveil ? m_lumaveilsChanged : m_catalogsChanged) = true;
}

std::optional<Lumaveil> DataStore::lumaveil(const QString& identifier) const
{
    // Identifiers are compared without case (the store's own are upper-case UUIDs, a record may name
    // the same item in lower case); the row of exactly this form comes first.
    SQLite::Statement statement(
        *m_database, selectLumaveils("WHERE identifier = ?1 COLLATE NOCASE ORDER BY identifier = ?1 DESC, id LIMIT 1").toStdString());
    // Both places that use ?1 share this one value. The uniqueness rule on the column compares
    // exact text, so rows that differ only in case can exist side by side, and the ordering
    // decides between them.
    statement.bind(1, identifier.toStdString());
    if (!statement.executeStep())
        return std::nullopt;
    return readLumaveil(statement);
}

// Several rows may share a recordID, which is indexed but not unique. They come oldest first; rows
// without an insertedAt precede the others because SQLite sorts NULL lowest, and the id settles
// ties.
std::vector<Lumaveil> DataStore::lumaveils(const QString& recordID) const
{
    SQLite::Statement statement(*m_database, selectLumaveils("WHERE recordID = ? COLLATE NOCASE ORDER BY insertedAt, id").toStdString());
    statement.bind(1, recordID.toStdString());
    return readLumaveils(statement);
}

std::vector<Lumaveil> DataStore::allLumaveils() const
{
    SQLite::Statement statement(*m_database, selectLumaveils("ORDER BY insertedAt, id").toStdString());
    return readLumaveils(statement);
}

int DataStore::lumaveilCount() const
{
    return m_database->execAndGet("SELECT COUNT(*) FROM lumaveils").getInt();
}

int DataStore::modernLumaveilCount(const QString& excludedIdentifier) const
{
    SQLite::Statement statement(*m_database, "SELECT COUNT(*) FROM lumaveils WHERE appVersion IS NOT NULL AND appVersion != '' AND appVersion != '1' "
                                             "AND appVersion != '2' AND identifier != ?");
    statement.bind(1, excludedIdentifier.toStdString());
    // COUNT(*) without grouping yields exactly one row, even for an empty table, so the result
    // needs no check.
    statement.executeStep();
    return statement.getColumn(0).getInt();
}

// Updates by row id when there is one, and otherwise inserts or merges by identifier. On success
// the caller's row receives the identifier, row id and insertion date now in the store.
void DataStore::saveLumaveil(Lumaveil& row)
{
    // Checked before anything is written, so a rejected row leaves both the store and the caller's
    // object unchanged.
    if (const auto wrong = implausibleNumber(row)) {
        const QString name = row.identifier.value_or(row.recordID.value_or(QStringLiteral("(new)")));
        tovrani::logError(QStringLiteral("Not saving lumaveil %1: its %2 is not a valid value").arg(name, *wrong));
        throw DataStoreError(QStringLiteral("The lumaveil “%1” cannot be saved: its %2 is not a valid value.").arg(name, *wrong));
    }
    // Works on a copy, so the caller's row keeps its old values if the transaction throws.
    Lumaveil written = row;
    if (!written.identifier)
        written.identifier = newUUIDString();
    if (!written.insertedAt)
        written.insertedAt = QDateTime::currentDateTimeUtc();
    transaction([&] {
        if (written.rowID) {
            QStringList assignments;
            for (const QString& column : QString::fromLatin1(lumaveilColumns).split(QStringLiteral(", ")))
                assignments << column + QStringLiteral(" = ?");
            SQLite::Statement update(
                *m_database, QStringLiteral("UPDATE lumaveils SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", "))).toStdString());
            bindLumaveil(update, written);
            // The 26 attributes take parameters 1 to 26, so the id in the WHERE clause is number
            // 27. This number must grow with the column list.
            update.bind(27, static_cast<int64_t>(*written.rowID));
            if (update.exec() == 0)
                written.rowID.reset(); // deleted meanwhile: insert it again below
        }
        // Reached by new rows and by rows whose UPDATE matched nothing. If the identifier is
        // already taken, the existing row is overwritten in place and keeps its id, so saving the
        // same item twice doesn't duplicate it.
        if (!written.rowID) {
            QStringList updates;
            for (const QString& column : QString::fromLatin1(lumaveilColumns).split(QStringLiteral(", "))) {
                if (column == QLatin1String("identifier"))
                    continue;
                if (column == QLatin1String("insertedAt"))
                    updates << QStringLiteral("insertedAt = COALESCE(lumaveils.insertedAt, excluded.insertedAt)");
                else
                    updates << column + QStringLiteral(" = excluded.") + column;
            }
            SQLite::Statement upsert(
                *m_database, QStringLiteral("INSERT INTO lumaveils (%1) VALUES (%2) ON CONFLICT(identifier) DO UPDATE SET %3")
                                 .arg(QString::fromLatin1(lumaveilColumns), QStringList(26, QStringLiteral("?")).join(QStringLiteral(", ")),
                                     updates.join(QStringLiteral(", ")))
                                 .toStdString());
            bindLumaveil(upsert, written);
            upsert.exec();
            // The row is looked up again because SQLite's last insert id isn't set when the
            // conflict branch updates an existing row. The stored insertedAt may also be older
            // than the one just bound.
            SQLite::Statement find(*m_database, "SELECT id, insertedAt FROM lumaveils WHERE identifier = ?");
            find.bind(1, written.identifier->toStdString());
            find.executeStep();
            written.rowID = find.getColumn(0).getInt64();
            written.insertedAt = dateColumn(find, 1);
        }
        markChanged(Entity::lumaveil);
    });
    // Runs only after the commit and the change signals, so a slot called by them doesn't see the
    // new values in the caller's object yet.
    row = written;
}

// The row id wins when both keys are present. The identifier is then ignored, and without a row id
// it must match exactly, including case.
void DataStore::deleteLumaveil(const Lumaveil& row)
{
    transaction([&] {
        if (row.rowID) {
            SQLite::Statement statement(*m_database, "DELETE FROM lumaveils WHERE id = ?");
            statement.bind(1, static_cast<int64_t>(*row.rowID));
            statement.exec();
        } else if (row.identifier) {
            SQLite::Statement statement(*m_database, "DELETE FROM lumaveils WHERE identifier = ?");
            statement.bind(1, row.identifier->toStdString());
            statement.exec();
        }
        markChanged(Entity::lumaveil);
    });
}

// Loads whole trees with three nested queries. Results follow the order of the requested ids, then
// row id where several catalogs share one recordID; unknown ids add nothing. Unlike the lumaveil
// lookups, the comparison is case-sensitive.
std::vector<Catalog> DataStore::catalogs(const QStringList& recordIDs) const
{
    std::vector<Catalog> result;
    SQLite::Statement catalogQuery(*m_database, "SELECT id, recordID, identifier, modificationDate FROM catalogs WHERE recordID = ? ORDER BY id");
    SQLite::Statement pageQuery(*m_database, "SELECT id, recordID, identifier, title, symbol, matchingInterests, modificationDate FROM catalog_pages "
                                             "WHERE catalog_id = ? ORDER BY position");
    SQLite::Statement sectionQuery(*m_database,
        "SELECT s.id, s.recordID, s.identifier, s.modificationDate, s.title, s.style, s.detailRoute, s.detailTitle, s.items "
        "FROM catalog_page_sections j JOIN catalog_sections s ON s.id = j.section_id WHERE j.page_id = ? ORDER BY j.position");
    QStringList seen;
    for (const QString& recordID : recordIDs) {
        // A repeated id is skipped, so its catalogs aren't returned twice.
        if (seen.contains(recordID))
            continue;
        seen << recordID;
        catalogQuery.reset();
        catalogQuery.bind(1, recordID.toStdString());
        while (catalogQuery.executeStep()) {
            Catalog catalog;
            catalog.rowID = catalogQuery.getColumn(0).getInt64();
            catalog.recordID = textColumn(catalogQuery, 1);
            catalog.identifier = textColumn(catalogQuery, 2);
            catalog.modificationDate = dateColumn(catalogQuery, 3);
            // The prepared statements are reused for every parent row. SQLite refuses to bind to a
            // statement that has been stepped and not reset, so each reset must come before its
            // bind.
            pageQuery.reset();
            pageQuery.bind(1, static_cast<int64_t>(*catalog.rowID));
            while (pageQuery.executeStep()) {
                CatalogPage page;
                page.rowID = pageQuery.getColumn(0).getInt64();
                page.recordID = textColumn(pageQuery, 1);
                page.identifier = textColumn(pageQuery, 2);
                page.title = textColumn(pageQuery, 3);
                page.symbol = textColumn(pageQuery, 4);
                page.matchingInterests = textColumn(pageQuery, 5);
                page.modificationDate = dateColumn(pageQuery, 6);
                sectionQuery.reset();
                sectionQuery.bind(1, static_cast<int64_t>(*page.rowID));
                while (sectionQuery.executeStep()) {
                    ShelfSection section;
                    section.rowID = sectionQuery.getColumn(0).getInt64();
                    section.recordID = textColumn(sectionQuery, 1);
                    section.identifier = textColumn(sectionQuery, 2);
                    section.modificationDate = dateColumn(sectionQuery, 3);
                    section.title = textColumn(sectionQuery, 4);
                    section.style = textColumn(sectionQuery, 5);
                    section.detailRoute = textColumn(sectionQuery, 6);
                    section.detailTitle = textColumn(sectionQuery, 7);
                    section.items = dataColumn(sectionQuery, 8);
                    // A section linked from two pages is returned as a separate object under each,
                    // both with the same rowID.
                    page.sections.push_back(std::move(section));
                }
                catalog.pages.push_back(std::move(page));
            }
            result.push_back(std::move(catalog));
        }
    }
    return result;
}

// Always adds new rows, even if a catalog with this recordID exists, so a caller replacing one
// must delete the old tree itself. Row ids are written into the passed tree as the rows are
// created.
void DataStore::insertCatalog(Catalog& catalog)
{
    transaction([&] {
        SQLite::Statement insertCatalog(*m_database, "INSERT INTO catalogs (recordID, identifier, modificationDate) VALUES (?, ?, ?)");
        bindText(insertCatalog, 1, catalog.recordID);
        bindText(insertCatalog, 2, catalog.identifier);
        bindDate(insertCatalog, 3, catalog.modificationDate);
        insertCatalog.exec();
        catalog.rowID = m_database->getLastInsertRowid();
        SQLite::Statement insertPage(*m_database,
            "INSERT INTO catalog_pages (catalog_id, position, recordID, identifier, title, symbol, matchingInterests, modificationDate) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement insertSection(*m_database,
            "INSERT INTO catalog_sections (recordID, identifier, modificationDate, title, style, detailRoute, detailTitle, items) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement link(*m_database, "INSERT INTO catalog_page_sections (page_id, section_id, position) VALUES (?, ?, ?)");
        // Positions count from 0 in vector order, and catalogs() sorts by them, so pages and
        // sections come back in the order given here.
        int pagePosition = 0;
        for (auto& page : catalog.pages) {
            insertPage.reset();
            insertPage.bind(1, static_cast<int64_t>(*catalog.rowID));
            insertPage.bind(2, pagePosition++);
            bindText(insertPage, 3, page.recordID);
            bindText(insertPage, 4, page.identifier);
            bindText(insertPage, 5, page.title);
            bindText(insertPage, 6, page.symbol);
            bindText(insertPage, 7, page.matchingInterests);
            bindDate(insertPage, 8, page.modificationDate);
            insertPage.exec();
            // Must be read straight after the page's INSERT, because the section and link inserts
            // below change the connection's last row id.
            page.rowID = m_database->getLastInsertRowid();
            int sectionPosition = 0;
            for (auto& section : page.sections) {
                insertSection.reset();
                bindText(insertSection, 1, section.recordID);
                bindText(insertSection, 2, section.identifier);
                bindDate(insertSection, 3, section.modificationDate);
                bindText(insertSection, 4, section.title);
                bindText(insertSection, 5, section.style);
                bindText(insertSection, 6, section.detailRoute);
                bindText(insertSection, 7, section.detailTitle);
                bindData(insertSection, 8, section.items);
                insertSection.exec();
                section.rowID = m_database->getLastInsertRowid();
                section.clearDecodedItemsCache();
                // The link goes in last, since its foreign keys need both the page and the section
                // to exist.
                link.reset();
                link.bind(1, static_cast<int64_t>(*page.rowID));
                link.bind(2, static_cast<int64_t>(*section.rowID));
                link.bind(3, sectionPosition++);
                link.exec();
            }
        }
        markChanged(Entity::catalog);
    });
}

// Does nothing for a catalog that has no row id, meaning one that wasn't loaded or inserted.
void DataStore::deleteCatalog(const Catalog& catalog)
{
    if (!catalog.rowID)
        return;
    transaction([&] {
        // One DELETE removes the whole tree: the foreign keys cascade from the catalog to its
        // pages and on to their links, and the trigger drops each section whose last link went. A
        // section still listed by a page of another catalog stays.
        SQLite::Statement statement(*m_database, "DELETE FROM catalogs WHERE id = ?");
        statement.bind(1, static_cast<int64_t>(*catalog.rowID));
        statement.exec();
        markChanged(Entity::catalog);
    });
}

// A table name can't be a bound parameter and is pasted into the SQL, so only the names listed
// here are accepted. Any other gives -1, which can't be mistaken for the 0 of an empty table.
int DataStore::rowCount(const QString& table) const
{
    static const QStringList tables{QStringLiteral("lumaveils"), QStringLiteral("catalogs"), QStringLiteral("catalog_pages"),
        QStringLiteral("catalog_sections"), QStringLiteral("catalog_page_sections")};
    if (!tables.contains(table))
        return -1;
    return m_database->execAndGet(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table).toStdString()).getInt();
}

} // namespace lumaveil
