/*
 * Keeps each record as one SQLite row, its fields coded into a blob, and repeats the searchable
 * values in field_values so that queries can test them without decoding. Opening creates the
 * schema, then lets the asset files settle interrupted batches by asking which names the rows
 * still hold. Reads go through readRow into a StoredRow, which materialize turns into the record a
 * caller sees. Row writes start no transaction of their own: a caller brackets a row and its index
 * entries with begin and commit or rollback, and can undo a single record inside with the
 * savepoint methods.
 */
#include "Platform/Cloud/EmbeddedRecordStore.h"

#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/RecordCoding.h"

#include "TovraniFoundation/AppLogger.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace platform::embedded {

namespace {

using Code = CloudError::Code;

// Kinds of indexed values in field_values.
enum ValueKind : int { textKind = 1, integerKind = 2, doubleKind = 3, dateKind = 4, referenceKind = 5 };

// Written into a new store. A store with a higher number is refused at opening; a lower one is
// opened with its number unchanged.
constexpr int schemaVersion = 1;

// Rounds because a product such as 1.001 * 1000 can land just below 1001, and a plain cast would
// then lose a millisecond.
QDateTime dateFromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

// SQLite numbers parameters from 1 in the order their question marks stand in the text, so the
// values must come in that same order.
void bindAll(SQLite::Statement& statement, const std::vector<Bound>& values, int first = 1)
{
    int index = first;
    for (const auto& value : values) {
        // The visit picks the bind overload for the held type, so an integer, a double and a text
        // each reach SQLite as their own storage class.
        std::visit([&](const auto& v) { statement.bind(index, v); }, value);
        ++index;
    }
}

// Must equal the number of names in rowColumns: a query's sort values begin at this column index.
// readRow takes the columns by position, so a new name also changes its numbers.
constexpr int columnCount = 11;
const char* rowColumns = "r.id, r.zone, r.owner, r.name, r.type, r.created, r.modified, r.creator, r.modifier, r.change_tag, r.fields";

// Throws RecordCodingError for fields that cannot be decoded, unless `keepDamaged`: the row is then
// marked damaged and has no fields.
StoredRow readRow(SQLite::Statement& statement, bool keepDamaged = false)
{
    StoredRow row;
    row.id = statement.getColumn(0).getInt64();
    row.recordID = RecordID(QString::fromUtf8(statement.getColumn(3).getText()),
        RecordZoneID{QString::fromUtf8(statement.getColumn(1).getText()), QString::fromUtf8(statement.getColumn(2).getText())});
    row.type = QString::fromUtf8(statement.getColumn(4).getText());
    row.created = statement.getColumn(5).getDouble();
    row.modified = statement.getColumn(6).getDouble();
    row.creator = QString::fromUtf8(statement.getColumn(7).getText());
    row.modifier = QString::fromUtf8(statement.getColumn(8).getText());
    row.changeTag = QString::fromUtf8(statement.getColumn(9).getText());
    const auto blob = statement.getColumn(10);
    try {
        row.fields = RecordCoding::decodeFields(QByteArray(static_cast<const char*>(blob.getBlob()), blob.getBytes()));
    } catch (const RecordCodingError& error) {
        // find comes here without keepDamaged and fails for its one record; a query keeps the row
        // so that one bad blob does not cost the whole page.
        if (!keepDamaged)
            throw RecordCodingError(QStringLiteral("The record %1 is damaged: %2").arg(row.recordID.recordName, error.localizedDescription()));
        tovrani::logWarn(QStringLiteral("Cloud store: the %1 record %2 is damaged and left out: %3")
                             .arg(row.type, row.recordID.recordName, error.localizedDescription()));
        // The failed decode assigned nothing, so fields is still empty, while the columns read
        // above stay usable.
        row.damaged = true;
    }
    return row;
}

// The stored schema version; a value that is not a whole number is a damaged store.
int storedSchemaVersion(const SQLite::Column& column)
{
    // Goes through text because the meta table stores values as text; "1" gives 1, while "1.5" or
    // an empty text is refused.
    const QString text = QString::fromUtf8(column.getText());
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    if (!isNumber)
        throw CloudError(Code::internalError, QStringLiteral("The cloud store is damaged: its schema version \"%1\" is not readable.").arg(text));
    return value;
}

// Why the store's folder or file cannot be used, found on the file system; empty when nothing local is wrong.
QString localProblem(const QString& root)
{
    const QString file = root + QStringLiteral("/records.sqlite");
    const QByteArray rootName = QFile::encodeName(root);
    struct stat link {};
    struct stat info {};
    if (::stat(rootName.constData(), &info) != 0) {
        // Saved at once, since the calls below may overwrite errno.
        const int error = errno;
        if (error == ELOOP)
            return QStringLiteral("The record store folder %1 is a link that leads back to itself.").arg(root);
        // stat follows links and lstat does not, so failure of the first with success of the
        // second means the link is there and its target is not. A folder that is simply missing
        // falls through to the empty answer.
        if (error == ENOENT && ::lstat(rootName.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return QStringLiteral("The record store folder %1 is a link to %2, which does not exist.").arg(root, QFileInfo(root).symLinkTarget());
        if (error == EACCES)
            return QStringLiteral("The record store folder %1 cannot be opened: permission denied.").arg(root);
        if (error == ENOTDIR)
            return QStringLiteral("The record store folder %1 cannot be made: a file lies in its path.").arg(root);
        return {};
    }
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("The record store folder %1 is not a folder.").arg(root);
    // Write and search permission on the folder matter as well as on the file, because SQLite
    // creates its write-ahead log next to the database.
    if (::access(rootName.constData(), R_OK | W_OK | X_OK) != 0)
        return QStringLiteral("The record store folder %1 is read-only.").arg(root);
    // A missing file is no problem in itself, as opening creates it; only an existing file without
    // read and write access is reported.
    if (::access(QFile::encodeName(file).constData(), F_OK) == 0 && ::access(QFile::encodeName(file).constData(), R_OK | W_OK) != 0)
        return QStringLiteral("The record store %1 is read-only.").arg(file);
    return {};
}

// Opens the file, sets the connection up and brings the schema into place in one transaction. The
// result of mkpath is not tested here; without a folder the open below throws and localProblem
// looks for the cause.
SQLite::Database openDatabase(const QString& root)
{
    QDir().mkpath(root);
    SQLite::Database db(utf8(root + QStringLiteral("/records.sqlite")), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Waits up to 15 seconds for another connection's lock before a statement fails as busy.
    db.setBusyTimeout(15000);
    db.exec("PRAGMA journal_mode = WAL");
    // SQLite keeps this setting per connection and ignores it inside a transaction, so it has to
    // come before BEGIN. Deleting a row relies on it to remove the row's field_values.
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA synchronous = NORMAL");
    // Takes the write lock before the version is looked up, so two processes opening a new store
    // cannot both find it missing and insert it.
    db.exec("BEGIN IMMEDIATE");
    try {
        // Each statement may run on every opening, as it acts only where something is missing or
        // left over. The value column has no declared type, so SQLite keeps numbers and texts as
        // they were bound.
        db.exec(R"sql(
            CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
            CREATE TABLE IF NOT EXISTS records (
                id INTEGER PRIMARY KEY,
                zone TEXT NOT NULL, owner TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,
                created REAL NOT NULL, modified REAL NOT NULL, creator TEXT NOT NULL, modifier TEXT NOT NULL,
                change_tag TEXT NOT NULL, fields BLOB NOT NULL,
                UNIQUE (zone, owner, name));
            DROP INDEX IF EXISTS records_by_created;
            DROP INDEX IF EXISTS records_by_modified;
            CREATE INDEX IF NOT EXISTS records_by_created_name ON records (type, created, name);
            CREATE INDEX IF NOT EXISTS records_by_modified_name ON records (type, modified, name);
            CREATE TABLE IF NOT EXISTS field_values (
                record_id INTEGER NOT NULL REFERENCES records (id) ON DELETE CASCADE,
                key TEXT NOT NULL, position INTEGER NOT NULL, kind INTEGER NOT NULL, value);
            CREATE INDEX IF NOT EXISTS field_values_by_value ON field_values (key, value);
            CREATE INDEX IF NOT EXISTS field_values_by_record ON field_values (record_id, key);
        )sql");
        SQLite::Statement version(db, "SELECT value FROM meta WHERE key = 'schemaVersion'");
        if (!version.executeStep()) {
            SQLite::Statement insert(db, "INSERT INTO meta (key, value) VALUES ('schemaVersion', ?)");
            insert.bind(1, std::to_string(schemaVersion));
            insert.exec();
        } else if (storedSchemaVersion(version.getColumn(0)) > schemaVersion) {
            throw CloudError(Code::incompatibleVersion, QStringLiteral("The cloud store was made by a newer version."));
        }
        db.exec("COMMIT");
    } catch (...) {
        // SQLite undoes schema changes too, so a store refused for its version gets its tables and
        // indexes back as they were.
        db.exec("ROLLBACK");
        throw;
    }
    return db;
}

// Asks the file system for a cause only after SQLite has failed. When none is found, the SQLite
// exception goes on unchanged; a CloudError from openDatabase is not caught here at all.
SQLite::Database openDatabaseOrExplain(const QString& root)
{
    try {
        return openDatabase(root);
    } catch (const SQLite::Exception& error) {
        const QString problem = localProblem(root);
        if (problem.isEmpty())
            throw;
        CloudError local(Code::internalError, problem);
        local.setLocalStoreProblem(true);
        local.setUnderlyingErrorDescription(QString::fromUtf8(error.what()));
        throw local;
    }
}

// Keeps the storage class SQLite reports, so that a cursor compares the next page's rows with the
// same kind of value. Null becomes "no value", which keysetCondition treats as a missing field.
std::optional<Bound> sortValue(const SQLite::Column& column)
{
    switch (column.getType()) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return Bound(column.getInt64());
    case SQLITE_FLOAT: return Bound(column.getDouble());
    default: return Bound(column.getString());
    }
}

} // namespace

RecordStore::RecordStore(const QString& root) : m_db(openDatabaseOrExplain(root)), m_assets(root)
{
    // The callback queries m_db, which is ready because it is declared, and so constructed, before
    // m_assets.
    m_assets.recoverInterruptedBatches([this](const QString& name) { return refersTo(name); });
}

// Scans the rows' blobs, as no index covers their contents, and stops at the first hit. The name
// is bound as a blob, so instr compares bytes with bytes.
bool RecordStore::refersTo(const QString& storedName)
{
    // Stored names are kept as UTF-8 text inside the coded fields.
    const QByteArray name = storedName.toUtf8();
    SQLite::Statement statement(m_db, "SELECT 1 FROM records WHERE instr(fields, ?) > 0 LIMIT 1");
    statement.bind(1, name.constData(), int(name.size()));
    return statement.executeStep();
}

// The table's unique zone, owner and name allow one row at most, so a single step is enough.
std::optional<StoredRow> RecordStore::find(const RecordID& id)
{
    SQLite::Statement statement(m_db, std::string("SELECT ") + rowColumns + " FROM records r WHERE r.zone = ? AND r.owner = ? AND r.name = ?");
    statement.bind(1, utf8(id.zoneID.zoneName));
    statement.bind(2, utf8(id.zoneID.ownerName));
    statement.bind(3, utf8(id.recordName));
    if (!statement.executeStep())
        return std::nullopt;
    return readRow(statement);
}

// Builds one SELECT from the compiled predicate, the sort terms and, for a later page, the keyset
// condition. Each sort value is selected along with the row, so the last row of a page supplies
// the next cursor.
std::vector<StoredRow> RecordStore::query(
    const Query& query, const RecordZoneID& zone, int limit, const std::optional<std::vector<std::optional<Bound>>>& after)
{
    QueryCompiler compiler;
    const QString where = compiler.where(query.predicate);
    const std::vector<SortTerm> terms = QueryCompiler::sortTerms(query.sortDescriptors);
    // Values and terms are matched by position, so a cursor from a query with another number of
    // sorts is refused.
    if (after && after->size() != terms.size())
        throw CloudError(Code::invalidArguments, QStringLiteral("The query cursor is not valid."));
    // Filled in the order of the question marks: sort keys in the select list, then type, zone and
    // owner, the predicate, the keyset and the limit. Moving a part of the SQL means moving its
    // values too.
    std::vector<Bound> binds;
    QStringList selected{QString::fromLatin1(rowColumns)};
    QStringList order;
    // Cannot wrap below zero, since sortTerms adds the name even to a query without sorts.
    const size_t sortedColumns = terms.size() - 1; // the last term is the name, already a row column
    for (size_t i = 0; i < terms.size(); ++i) {
        const QString direction = terms[i].ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        if (i == sortedColumns) {
            order << terms[i].expression + direction;
            break;
        }
        // The alias lets ORDER BY name the expression again without binding its key twice. With
        // one field sort, the extra column is sort_0 and the order is sort_0 followed by the name.
        selected << terms[i].expression + QStringLiteral(" AS sort_%1").arg(i);
        if (terms[i].keyBind)
            binds.push_back(*terms[i].keyBind);
        order << QStringLiteral("sort_%1").arg(i) + direction;
    }
    binds.insert(binds.end(), {utf8(query.recordType), utf8(zone.zoneName), utf8(zone.ownerName)});
    binds.insert(binds.end(), compiler.whereBinds.begin(), compiler.whereBinds.end());
    QString keyset;
    if (after)
        keyset = QStringLiteral(" AND ") + keysetCondition(terms, *after, binds);
    // The parentheses keep an OR in the predicate from escaping the type and zone conditions. The
    // four texts go in with a single arg call, so a percent sign inside one is not taken for a
    // placeholder.
    const QString sql = QStringLiteral("SELECT %1 FROM records r WHERE r.type = ? AND r.zone = ? AND r.owner = ? AND (%2)%3 ORDER BY %4 LIMIT ?")
                            .arg(selected.join(QStringLiteral(", ")), where, keyset, order.join(QStringLiteral(", ")));
    binds.push_back(std::int64_t(limit));
    SQLite::Statement statement(m_db, utf8(sql));
    bindAll(statement, binds);
    std::vector<StoredRow> rows;
    while (statement.executeStep()) {
        StoredRow row = readRow(statement, true);
        // The first sort value is column 11, right after the row's own 0 to 10.
        for (size_t i = 0; i < sortedColumns; ++i)
            row.sortValues.push_back(sortValue(statement.getColumn(int(columnCount + i))));
        row.sortValues.push_back(Bound(utf8(row.recordID.recordName)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Builds the record from the stored fields, so a caller's value counts only for a key the row also
// has. Without desiredKeys all keys are considered; an empty list gives a record with no fields.
RecordPtr RecordStore::materialize(const StoredRow& row, const std::optional<QStringList>& desiredKeys, const std::optional<QString>& user,
    const std::map<QString, FieldValue>* callerValues)
{
    auto record = std::make_shared<Record>(row.type, row.recordID);
    auto userID = [&](const QString& name) { return RecordID(user && *user == name ? currentUserDefaultName : name); };
    record->setSystemFields({dateFromSeconds(row.created), dateFromSeconds(row.modified), userID(row.creator), userID(row.modifier), row.changeTag});
    std::map<QString, FieldValue> fields;
    std::vector<FieldValue> handedOut;
    try {
        for (const auto& [key, value] : row.fields) {
            if (desiredKeys && !desiredKeys->contains(key))
                continue;
            if (callerValues) {
                // The caller's value replaces the stored one before handOut, so no file copy is
                // made for it.
                if (auto it = callerValues->find(key); it != callerValues->end()) {
                    fields.emplace(key, it->second);
                    continue;
                }
            }
            // A value for which handOut returns nothing is left out of the record.
            if (auto handed = m_assets.handOut(value)) {
                // Noted before the value is moved into fields, so the cleanup below still knows
                // it.
                handedOut.push_back(*handed);
                fields.emplace(key, std::move(*handed));
            }
        }
    } catch (...) {
        // A record that cannot be handed out whole leaves none of its copies.
        for (const FieldValue& handed : handedOut)
            AssetFiles::discard(handed);
        throw;
    }
    record->replaceFields(std::move(fields));
    record->clearChangedKeys();
    return record;
}

// Takes the write lock now, so waiting for another writer happens here and not at a first write
// after the caller has already read.
void RecordStore::begin()
{
    m_db.exec("BEGIN IMMEDIATE");
}

void RecordStore::commit()
{
    m_db.exec("COMMIT");
}

void RecordStore::rollback()
{
    try {
        m_db.exec("ROLLBACK");
    } catch (const SQLite::Exception& error) {
        // SQLite may have ended the transaction itself (a full disk, an I/O error).
        tovrani::logWarn(QStringLiteral("Cloud store rollback failed: ") + QString::fromUtf8(error.what()));
    }
}

void RecordStore::savepoint()
{
    m_db.exec("SAVEPOINT one_record");
}

void RecordStore::releaseSavepoint()
{
    m_db.exec("RELEASE one_record");
}

// ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE removes it while the
// outer transaction goes on.
void RecordStore::rollbackSavepoint()
{
    m_db.exec("ROLLBACK TO one_record; RELEASE one_record");
}

// With exists, row.id must be the stored row's id, and its name, type, creation date and creator
// stay as they are. Otherwise row.id is ignored and SQLite assigns one.
std::int64_t RecordStore::writeRow(const StoredRow& row, bool exists)
{
    const QByteArray blob = RecordCoding::encodeFields(row.fields);
    std::int64_t id = row.id;
    if (exists) {
        SQLite::Statement update(m_db, "UPDATE records SET modified = ?, modifier = ?, change_tag = ?, fields = ? WHERE id = ?");
        update.bind(1, row.modified);
        update.bind(2, utf8(row.modifier));
        update.bind(3, utf8(row.changeTag));
        update.bind(4, blob.constData(), int(blob.size()));
        update.bind(5, id);
        update.exec();
        // Old entries go first, or queries would still match values the record no longer has.
        SQLite::Statement clear(m_db, "DELETE FROM field_values WHERE record_id = ?");
        clear.bind(1, id);
        clear.exec();
    } else {
        SQLite::Statement insert(m_db, "INSERT INTO records (zone, owner, name, type, created, modified, creator, modifier, change_tag, fields) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, utf8(row.recordID.zoneID.zoneName));
        insert.bind(2, utf8(row.recordID.zoneID.ownerName));
        insert.bind(3, utf8(row.recordID.recordName));
        insert.bind(4, utf8(row.type));
        insert.bind(5, row.created);
        insert.bind(6, row.modified);
        insert.bind(7, utf8(row.creator));
        insert.bind(8, utf8(row.modifier));
        insert.bind(9, utf8(row.changeTag));
        insert.bind(10, blob.constData(), int(blob.size()));
        insert.exec();
        // Read before the index is filled, because each insert into field_values changes the last
        // row id.
        id = m_db.getLastInsertRowid();
    }
    SQLite::Statement index(m_db, "INSERT INTO field_values (record_id, key, position, kind, value) VALUES (?, ?, ?, ?, ?)");
    auto indexValue = [&](const QString& key, int position, const FieldValue& value) {
        int kind = 0;
        Bound bound;
        if (auto* text = value.get<QString>()) {
            kind = textKind;
            bound = utf8(*text);
        } else if (auto* integer = value.get<std::int64_t>()) {
            kind = integerKind;
            bound = *integer;
        } else if (auto* real = value.get<double>()) {
            kind = doubleKind;
            bound = *real;
        } else if (auto* date = value.get<QDateTime>()) {
            // The kind tells a date from a plain double, as both are stored as a number; the unit
            // is seconds, as in the created and modified columns.
            kind = dateKind;
            bound = secondsSinceEpoch(*date);
        } else if (auto* reference = value.get<Reference>()) {
            // Only the name is indexed; the reference's zone stays in the blob.
            kind = referenceKind;
            bound = utf8(reference->recordID.recordName);
        } else {
            return; // bytes and assets are not searchable
        }
        index.bind(1, id);
        index.bind(2, utf8(key));
        index.bind(3, position);
        index.bind(4, kind);
        std::visit([&](const auto& v) { index.bind(5, v); }, bound);
        index.exec();
        // SQLite does not accept new bindings on a statement that has run until it is reset.
        index.reset();
    };
    for (const auto& [key, value] : row.fields) {
        // List elements get positions 0, 1 and so on, a single value gets -1, so ["a"] and "a"
        // stay distinct. An empty list leaves no entries.
        if (auto* list = value.get<FieldList>()) {
            for (size_t i = 0; i < list->size(); ++i)
                indexValue(key, int(i), (*list)[i]);
        } else {
            indexValue(key, -1, value);
        }
    }
    return id;
}

// The index entries go with the row through the cascade, but asset files are not touched. An
// unknown id deletes nothing.
void RecordStore::deleteRow(std::int64_t id)
{
    SQLite::Statement statement(m_db, "DELETE FROM records WHERE id = ?");
    statement.bind(1, id);
    statement.exec();
}

} // namespace platform::embedded
