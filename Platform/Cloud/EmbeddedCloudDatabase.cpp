#include "Platform/Cloud/EmbeddedCloudDatabase.h"

#include "Platform/Cloud/RecordCoding.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

#include <chrono>
#include <set>
#include <variant>

namespace platform {

namespace {

using Code = CloudError::Code;

// Kinds of indexed values in field_values.
enum ValueKind : int { textKind = 1, integerKind = 2, doubleKind = 3, dateKind = 4, referenceKind = 5 };

constexpr int schemaVersion = 1;

std::exception_ptr cloudError(Code code, QString description = {})
{
    return std::make_exception_ptr(CloudError(code, std::move(description)));
}

double secondsSinceEpoch(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

QDateTime dateFromSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

QString newChangeTag()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

using Bound = std::variant<std::int64_t, double, std::string>;

void bindAll(SQLite::Statement& statement, const std::vector<Bound>& values, int first = 1)
{
    int index = first;
    for (const auto& value : values) {
        std::visit([&](const auto& v) { statement.bind(index, v); }, value);
        ++index;
    }
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// One term of a query's order: a column or a field's value (whose key is bound), and its direction.
struct SortTerm {
    QString expression;
    std::optional<Bound> keyBind;
    bool ascending = true;
};

// Builds the WHERE and ORDER BY of a query from the predicate tree; every value becomes a parameter.
class QueryCompiler {
public:
    QString where(const Predicate& predicate) { return compile(predicate); }

    // The order of a query: its sorts, then the record name in the first sort's direction, so every row
    // has one place in the order and a page ends at a key that the next page can seek past.
    static std::vector<SortTerm> sortTerms(const std::vector<SortDescriptor>& sorts)
    {
        std::vector<SortTerm> terms;
        for (const auto& sort : sorts) {
            if (sort.key == QLatin1String("creationDate"))
                terms.push_back({QStringLiteral("r.created"), std::nullopt, sort.ascending});
            else if (sort.key == QLatin1String("modificationDate"))
                terms.push_back({QStringLiteral("r.modified"), std::nullopt, sort.ascending});
            else
                terms.push_back({QStringLiteral("(SELECT f.value FROM field_values f WHERE f.record_id = r.id AND f.key = ? AND f.position = -1 LIMIT 1)"),
                    utf8(sort.key), sort.ascending});
        }
        terms.push_back({QStringLiteral("r.name"), std::nullopt, sorts.empty() || sorts.front().ascending});
        return terms;
    }

    std::vector<Bound> whereBinds;

private:
    static bool isSystemDateKey(const QString& key)
    {
        return key == QLatin1String("creationDate") || key == QLatin1String("modificationDate");
    }

    // The kind condition and the bound value of one compared value.
    std::pair<QString, Bound> operand(const FieldValue& value) const
    {
        if (auto* text = value.get<QString>())
            return {QStringLiteral("f.kind = 1"), utf8(*text)};
        if (auto* integer = value.get<std::int64_t>())
            return {QStringLiteral("f.kind IN (2, 3)"), *integer};
        if (auto* real = value.get<double>())
            return {QStringLiteral("f.kind IN (2, 3)"), *real};
        if (auto* date = value.get<QDateTime>())
            return {QStringLiteral("f.kind = 4"), secondsSinceEpoch(*date)};
        if (auto* reference = value.get<Reference>())
            return {QStringLiteral("f.kind = 5"), utf8(reference->recordID.recordName)};
        throw CloudError(Code::invalidArguments, QStringLiteral("A query cannot compare bytes, assets or lists."));
    }

    static QString sqlOperator(Predicate::Operator op)
    {
        switch (op) {
        case Predicate::Operator::equal: return QStringLiteral("=");
        case Predicate::Operator::notEqual: return QStringLiteral("!=");
        case Predicate::Operator::less: return QStringLiteral("<");
        case Predicate::Operator::lessOrEqual: return QStringLiteral("<=");
        case Predicate::Operator::greater: return QStringLiteral(">");
        case Predicate::Operator::greaterOrEqual: return QStringLiteral(">=");
        }
        return QStringLiteral("=");
    }

    QString compile(const Predicate& p)
    {
        using K = Predicate::Kind;
        switch (p.kind()) {
        case K::truePredicate: return QStringLiteral("1");
        case K::andPredicate:
        case K::orPredicate: {
            if (p.operands().empty())
                return p.kind() == K::andPredicate ? QStringLiteral("1") : QStringLiteral("0");
            QStringList parts;
            for (const auto& operand : p.operands())
                parts << QStringLiteral("(") + compile(operand) + QStringLiteral(")");
            return parts.join(p.kind() == K::andPredicate ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
        }
        case K::notPredicate: return QStringLiteral("NOT (") + compile(p.operands().front()) + QStringLiteral(")");
        case K::comparison:
        case K::anyComparison: {
            const FieldValue& value = p.values().front();
            if (p.kind() == K::comparison && isSystemDateKey(p.key())) {
                auto* date = value.get<QDateTime>();
                if (!date)
                    throw CloudError(Code::invalidArguments, QStringLiteral("System dates compare only with dates."));
                whereBinds.push_back(secondsSinceEpoch(*date));
                return (p.key() == QLatin1String("creationDate") ? QStringLiteral("r.created ") : QStringLiteral("r.modified "))
                    + sqlOperator(p.op()) + QStringLiteral(" ?");
            }
            if (p.kind() == K::comparison && p.key() == QLatin1String("recordID")) {
                auto* reference = value.get<Reference>();
                if (!reference || (p.op() != Predicate::Operator::equal && p.op() != Predicate::Operator::notEqual))
                    throw CloudError(Code::invalidArguments, QStringLiteral("A record identifier compares only for equality with a reference."));
                whereBinds.push_back(utf8(reference->recordID.recordName));
                return QStringLiteral("r.name ") + sqlOperator(p.op()) + QStringLiteral(" ?");
            }
            auto [kindCondition, bound] = operand(value);
            const bool negated = p.op() == Predicate::Operator::notEqual;
            whereBinds.push_back(utf8(p.key()));
            whereBinds.push_back(bound);
            const QString sub = QStringLiteral("SELECT 1 FROM field_values f INDEXED BY field_values_by_record WHERE f.record_id = r.id AND f.key = ? AND f.position %1 AND %2 AND f.value %3 ?")
                                    .arg(p.kind() == K::anyComparison ? QStringLiteral(">= 0") : QStringLiteral("= -1"), kindCondition,
                                        negated ? QStringLiteral("=") : sqlOperator(p.op()));
            return (negated ? QStringLiteral("NOT EXISTS (") : QStringLiteral("EXISTS (")) + sub + QStringLiteral(")");
        }
        case K::in:
        case K::anyIn: {
            if (p.values().empty())
                return QStringLiteral("0");
            QString kindCondition;
            QStringList marks;
            std::vector<Bound> bounds;
            for (const auto& value : p.values()) {
                auto [condition, bound] = operand(value);
                if (!kindCondition.isEmpty() && condition != kindCondition)
                    throw CloudError(Code::invalidArguments, QStringLiteral("The values of IN must be of one kind."));
                kindCondition = condition;
                marks << QStringLiteral("?");
                bounds.push_back(bound);
            }
            whereBinds.push_back(utf8(p.key()));
            whereBinds.insert(whereBinds.end(), bounds.begin(), bounds.end());
            return QStringLiteral("EXISTS (SELECT 1 FROM field_values f INDEXED BY field_values_by_record WHERE f.record_id = r.id AND f.key = ? AND f.position %1 AND %2 AND f.value IN (%3))")
                .arg(p.kind() == K::anyIn ? QStringLiteral(">= 0") : QStringLiteral("= -1"), kindCondition, marks.join(QStringLiteral(", ")));
        }
        case K::beginsWith:
        case K::anyBeginsWith: {
            auto* prefix = p.values().front().get<QString>();
            if (!prefix)
                throw CloudError(Code::invalidArguments, QStringLiteral("BEGINSWITH needs a text."));
            // A case-sensitive prefix test as a range of UTF-8 byte strings: every text that starts with the
            // prefix sorts at or after it and before prefix + 0xF5, a byte no UTF-8 text contains. No
            // character of the prefix is a wildcard, and the range uses the value index.
            const std::string low = utf8(*prefix);
            const std::string high = low + char(0xF5);
            whereBinds.push_back(utf8(p.key()));
            whereBinds.push_back(low);
            whereBinds.push_back(high);
            return QStringLiteral("EXISTS (SELECT 1 FROM field_values f INDEXED BY field_values_by_record WHERE f.record_id = r.id AND f.key = ? AND f.position %1 AND f.kind = 1 AND f.value >= ? AND f.value < ?)")
                .arg(p.kind() == K::anyBeginsWith ? QStringLiteral(">= 0") : QStringLiteral("= -1"));
        }
        }
        return QStringLiteral("0");
    }
};

// Term `i` and those after it: past the key in term i, or equal there and past it in the rest. Binds are
// appended in text order.
QString rowsAfter(const std::vector<SortTerm>& terms, const std::vector<std::optional<Bound>>& last, size_t i, std::vector<Bound>& binds)
{
    const SortTerm& t = terms[i];
    auto expression = [&] {
        if (t.keyBind)
            binds.push_back(*t.keyBind);
        return t.expression;
    };
    QString past;
    if (!last[i]) {
        past = t.ascending ? expression() + QStringLiteral(" IS NOT NULL") : QStringLiteral("0");
    } else if (t.ascending) {
        past = expression() + QStringLiteral(" > ?");
        binds.push_back(*last[i]);
    } else {
        past = QStringLiteral("(") + expression() + QStringLiteral(" < ?");
        binds.push_back(*last[i]);
        past += QStringLiteral(" OR ") + expression() + QStringLiteral(" IS NULL)");
    }
    if (i + 1 == terms.size())
        return past;
    QString equal;
    if (!last[i]) {
        equal = expression() + QStringLiteral(" IS NULL");
    } else {
        equal = expression() + QStringLiteral(" = ?");
        binds.push_back(*last[i]);
    }
    const QString rest = rowsAfter(terms, last, i + 1, binds);
    return QStringLiteral("(%1 OR (%2 AND %3))").arg(past, equal, rest);
}

// The rows after a page's last row in the order of `terms`: `last` holds that row's value of each term
// (none for a missing field, which sorts first).
QString keysetCondition(const std::vector<SortTerm>& terms, const std::vector<std::optional<Bound>>& last, std::vector<Bound>& binds)
{
    auto term = [&](size_t i) {
        if (terms[i].keyBind)
            binds.push_back(*terms[i].keyBind);
        return terms[i].expression;
    };
    // Columns that are never null, all in one direction: one row-value comparison, which an index serves.
    bool plain = true;
    for (size_t i = 0; i < terms.size(); ++i)
        plain = plain && !terms[i].keyBind && terms[i].ascending == terms.front().ascending && last[i].has_value();
    if (plain) {
        QStringList columns;
        QStringList marks;
        for (size_t i = 0; i < terms.size(); ++i) {
            columns << term(i);
            marks << QStringLiteral("?");
            binds.push_back(*last[i]);
        }
        return QStringLiteral("(%1) %2 (%3)").arg(columns.join(QStringLiteral(", ")), terms.front().ascending ? QStringLiteral(">") : QStringLiteral("<"),
            marks.join(QStringLiteral(", ")));
    }
    return rowsAfter(terms, last, 0, binds);
}

struct StoredRow {
    std::int64_t id = 0;
    QString type;
    RecordID recordID;
    double created = 0;
    double modified = 0;
    QString creator;
    QString modifier;
    QString changeTag;
    std::map<QString, FieldValue> fields; // asset values hold stored file names
    std::vector<std::optional<Bound>> sortValues; // a query's row: its value of each sort term
};

constexpr int columnCount = 11;
const char* rowColumns = "r.id, r.zone, r.owner, r.name, r.type, r.created, r.modified, r.creator, r.modifier, r.change_tag, r.fields";

StoredRow readRow(SQLite::Statement& statement)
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
    row.fields = RecordCoding::decodeFields(QByteArray(static_cast<const char*>(blob.getBlob()), blob.getBytes()));
    return row;
}

// A page cursor's token: the last row's sort values, record name last ({"i": text}, {"d": text},
// {"s": text} or null each).
QByteArray encodeCursorToken(const std::vector<std::optional<Bound>>& values)
{
    QJsonArray after;
    for (const auto& value : values) {
        if (!value) {
            after.append(QJsonValue::Null);
            continue;
        }
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::int64_t>)
                    after.append(QJsonObject{{QStringLiteral("i"), QString::number(v)}});
                else if constexpr (std::is_same_v<V, double>)
                    after.append(QJsonObject{{QStringLiteral("d"), QString::number(v, 'g', 17)}});
                else
                    after.append(QJsonObject{{QStringLiteral("s"), QString::fromStdString(v)}});
            },
            *value);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("after"), after}}).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<std::optional<Bound>>> decodeCursorToken(const QByteArray& token)
{
    const QJsonValue after = QJsonDocument::fromJson(token).object().value(QStringLiteral("after"));
    if (!after.isArray() || after.toArray().isEmpty())
        return std::nullopt;
    std::vector<std::optional<Bound>> values;
    for (const QJsonValue& element : after.toArray()) {
        if (element.isNull()) {
            values.push_back(std::nullopt);
            continue;
        }
        const QJsonObject object = element.toObject();
        bool isNumber = false;
        if (object.size() != 1)
            return std::nullopt;
        if (const QJsonValue i = object.value(QStringLiteral("i")); i.isString()) {
            const qint64 value = i.toString().toLongLong(&isNumber);
            if (!isNumber)
                return std::nullopt;
            values.push_back(Bound(std::int64_t(value)));
        } else if (const QJsonValue d = object.value(QStringLiteral("d")); d.isString()) {
            const double value = d.toString().toDouble(&isNumber);
            if (!isNumber)
                return std::nullopt;
            values.push_back(Bound(value));
        } else if (const QJsonValue text = object.value(QStringLiteral("s")); text.isString()) {
            values.push_back(Bound(utf8(text.toString())));
        } else {
            return std::nullopt;
        }
    }
    // The last value is the record name.
    if (!values.back() || !std::holds_alternative<std::string>(*values.back()))
        return std::nullopt;
    return values;
}

} // namespace

class EmbeddedCloudDatabase::Store {
public:
    explicit Store(const QString& root)
        : m_root(root)
        , m_assetsPath(root + QStringLiteral("/Assets"))
        , m_downloadsPath(root + QStringLiteral("/Downloads"))
        , m_db(openDatabase(root))
    {
        QDir().mkpath(m_assetsPath);
        QDir().mkpath(m_downloadsPath);
    }

    // The stored schema version; a value that is not a whole number is a damaged store.
    static int storedSchemaVersion(const SQLite::Column& column)
    {
        const QString text = QString::fromUtf8(column.getText());
        bool isNumber = false;
        const int value = text.toInt(&isNumber);
        if (!isNumber)
            throw CloudError(Code::internalError,
                QStringLiteral("The cloud store is damaged: its schema version \"%1\" is not readable.").arg(text));
        return value;
    }

    static SQLite::Database openDatabase(const QString& root)
    {
        QDir().mkpath(root);
        SQLite::Database db(utf8(root + QStringLiteral("/records.sqlite")), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.setBusyTimeout(15000);
        db.exec("PRAGMA journal_mode = WAL");
        db.exec("PRAGMA foreign_keys = ON");
        db.exec("PRAGMA synchronous = NORMAL");
        db.exec("BEGIN IMMEDIATE");
        try {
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
            db.exec("ROLLBACK");
            throw;
        }
        return db;
    }

    // Fetch -------------------------------------------------------------------------------------------

    std::optional<StoredRow> find(const RecordID& id)
    {
        SQLite::Statement statement(m_db, std::string("SELECT ") + rowColumns + " FROM records r WHERE r.zone = ? AND r.owner = ? AND r.name = ?");
        statement.bind(1, utf8(id.zoneID.zoneName));
        statement.bind(2, utf8(id.zoneID.ownerName));
        statement.bind(3, utf8(id.recordName));
        if (!statement.executeStep())
            return std::nullopt;
        return readRow(statement);
    }

    // A record as callers see it: the current user shown as the placeholder, assets handed out as copies.
    RecordPtr materialize(const StoredRow& row, const std::optional<QStringList>& desiredKeys, const std::optional<QString>& user,
        const std::map<QString, FieldValue>* callerValues = nullptr)
    {
        auto record = std::make_shared<Record>(row.type, row.recordID);
        auto userID = [&](const QString& name) { return RecordID(user && *user == name ? currentUserDefaultName : name); };
        record->setSystemFields({dateFromSeconds(row.created), dateFromSeconds(row.modified), userID(row.creator),
            userID(row.modifier), row.changeTag});
        std::map<QString, FieldValue> fields;
        for (const auto& [key, value] : row.fields) {
            if (desiredKeys && !desiredKeys->contains(key))
                continue;
            if (callerValues) {
                if (auto it = callerValues->find(key); it != callerValues->end()) {
                    fields.emplace(key, it->second);
                    continue;
                }
            }
            if (auto handed = handOut(value))
                fields.emplace(key, std::move(*handed));
        }
        record->replaceFields(std::move(fields));
        record->clearChangedKeys();
        return record;
    }

    std::optional<FieldValue> handOut(const FieldValue& value)
    {
        if (auto* asset = value.get<CloudAsset>()) {
            const QString source = m_assetsPath + QLatin1Char('/') + asset->fileURL;
            const QString target = m_downloadsPath + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
                + QLatin1Char('-') + asset->fileURL;
            if (!QFile::copy(source, target)) {
                tovrani::logWarn(QStringLiteral("Cloud asset %1 is missing from the store").arg(asset->fileURL));
                return std::nullopt;
            }
            return FieldValue(CloudAsset{target});
        }
        if (auto* list = value.get<FieldList>()) {
            FieldList out;
            for (const auto& element : *list) {
                if (auto handed = handOut(element))
                    out.push_back(std::move(*handed));
            }
            return FieldValue(std::move(out));
        }
        return value;
    }

    // One page in the query's order; with `after` (the last row's sort values, record name last) the page
    // starts past that row, wherever rows were added or removed meanwhile.
    std::vector<StoredRow> query(const Query& query, const RecordZoneID& zone, int limit, const std::optional<std::vector<std::optional<Bound>>>& after)
    {
        QueryCompiler compiler;
        const QString where = compiler.where(query.predicate);
        const std::vector<SortTerm> terms = QueryCompiler::sortTerms(query.sortDescriptors);
        if (after && after->size() != terms.size())
            throw CloudError(Code::invalidArguments, QStringLiteral("The query cursor is not valid."));
        std::vector<Bound> binds;
        QStringList selected{QString::fromLatin1(rowColumns)};
        QStringList order;
        const size_t sortedColumns = terms.size() - 1; // the last term is the name, already a row column
        for (size_t i = 0; i < terms.size(); ++i) {
            const QString direction = terms[i].ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
            if (i == sortedColumns) {
                order << terms[i].expression + direction;
                break;
            }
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
        const QString sql = QStringLiteral("SELECT %1 FROM records r WHERE r.type = ? AND r.zone = ? AND r.owner = ? AND (%2)%3 ORDER BY %4 LIMIT ?")
                                .arg(selected.join(QStringLiteral(", ")), where, keyset, order.join(QStringLiteral(", ")));
        binds.push_back(std::int64_t(limit));
        SQLite::Statement statement(m_db, utf8(sql));
        bindAll(statement, binds);
        std::vector<StoredRow> rows;
        while (statement.executeStep()) {
            StoredRow row = readRow(statement);
            for (size_t i = 0; i < sortedColumns; ++i)
                row.sortValues.push_back(sortValue(statement.getColumn(int(columnCount + i))));
            row.sortValues.push_back(Bound(utf8(row.recordID.recordName)));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    static std::optional<Bound> sortValue(const SQLite::Column& column)
    {
        switch (column.getType()) {
        case SQLITE_NULL: return std::nullopt;
        case SQLITE_INTEGER: return Bound(column.getInt64());
        case SQLITE_FLOAT: return Bound(column.getDouble());
        default: return Bound(column.getString());
        }
    }

    // Modify ------------------------------------------------------------------------------------------

    void begin() { m_db.exec("BEGIN IMMEDIATE"); }
    void commit() { m_db.exec("COMMIT"); }
    void rollback()
    {
        try {
            m_db.exec("ROLLBACK");
        } catch (const SQLite::Exception& error) {
            // SQLite may have ended the transaction itself (a full disk, an I/O error).
            tovrani::logWarn(QStringLiteral("Cloud store rollback failed: ") + QString::fromUtf8(error.what()));
        }
    }
    void savepoint() { m_db.exec("SAVEPOINT one_record"); }
    void releaseSavepoint() { m_db.exec("RELEASE one_record"); }
    void rollbackSavepoint() { m_db.exec("ROLLBACK TO one_record; RELEASE one_record"); }

    // Copies the caller's asset files into the store; the values then hold stored names.
    FieldValue storeAssets(const FieldValue& value, std::vector<QString>& newFiles)
    {
        if (auto* asset = value.get<CloudAsset>()) {
            const QFileInfo source(asset->fileURL);
            if (!source.isFile())
                throw CloudError(Code::assetFileNotFound, QStringLiteral("The asset file %1 does not exist.").arg(asset->fileURL));
            const QString suffix = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
            const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
            const QString target = m_assetsPath + QLatin1Char('/') + name;
            const QString partial = target + QStringLiteral(".partial");
            const qint64 sizeBefore = source.size();
            if (!QFile::copy(asset->fileURL, partial)) {
                QFile::remove(partial);
                throw CloudError(Code::assetFileNotFound, QStringLiteral("The asset file %1 cannot be read.").arg(asset->fileURL));
            }
            if (QFileInfo(partial).size() != sizeBefore || QFileInfo(asset->fileURL).size() != sizeBefore) {
                QFile::remove(partial);
                throw CloudError(Code::assetFileModified);
            }
            if (!QFile::rename(partial, target)) {
                QFile::remove(partial);
                throw CloudError(Code::internalError, QStringLiteral("The asset could not be stored."));
            }
            newFiles.push_back(name);
            return FieldValue(CloudAsset{name});
        }
        if (auto* list = value.get<FieldList>()) {
            FieldList out;
            for (const auto& element : *list)
                out.push_back(storeAssets(element, newFiles));
            return FieldValue(std::move(out));
        }
        return value;
    }

    static void collectAssets(const FieldValue& value, std::set<QString>& names)
    {
        if (auto* asset = value.get<CloudAsset>())
            names.insert(asset->fileURL);
        else if (auto* list = value.get<FieldList>())
            for (const auto& element : *list)
                collectAssets(element, names);
    }

    static std::set<QString> assetsOf(const std::map<QString, FieldValue>& fields)
    {
        std::set<QString> names;
        for (const auto& [key, value] : fields)
            collectAssets(value, names);
        return names;
    }

    void removeStoredAssets(const std::set<QString>& names)
    {
        for (const auto& name : names)
            QFile::remove(m_assetsPath + QLatin1Char('/') + name);
    }
    void removeStoredAssets(const std::vector<QString>& names) { removeStoredAssets(std::set<QString>(names.begin(), names.end())); }

    std::int64_t writeRow(const StoredRow& row, bool exists)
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
            SQLite::Statement clear(m_db, "DELETE FROM field_values WHERE record_id = ?");
            clear.bind(1, id);
            clear.exec();
        } else {
            SQLite::Statement insert(m_db,
                "INSERT INTO records (zone, owner, name, type, created, modified, creator, modifier, change_tag, fields) "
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
                kind = dateKind;
                bound = secondsSinceEpoch(*date);
            } else if (auto* reference = value.get<Reference>()) {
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
            index.reset();
        };
        for (const auto& [key, value] : row.fields) {
            if (auto* list = value.get<FieldList>()) {
                for (size_t i = 0; i < list->size(); ++i)
                    indexValue(key, int(i), (*list)[i]);
            } else {
                indexValue(key, -1, value);
            }
        }
        return id;
    }

    void deleteRow(std::int64_t id)
    {
        SQLite::Statement statement(m_db, "DELETE FROM records WHERE id = ?");
        statement.bind(1, id);
        statement.exec();
    }

private:
    QString m_root;
    QString m_assetsPath;
    QString m_downloadsPath;
    SQLite::Database m_db;
};

// ----------------------------------------------------------------------------------------------------

namespace {

std::exception_ptr fromStoreFailure(const SQLite::Exception& error)
{
    const int code = error.getErrorCode() & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        CloudError busy(Code::zoneBusy);
        busy.setRetryAfterSeconds(1.0);
        busy.setUnderlyingErrorDescription(QString::fromUtf8(error.what()));
        return std::make_exception_ptr(busy);
    }
    CloudError internal(Code::internalError, QStringLiteral("The cloud store failed: %1").arg(QString::fromUtf8(error.what())));
    return std::make_exception_ptr(internal);
}

// The error an operation ends with when its work on the store throws; call it inside a catch block.
// Anything else passes on.
std::exception_ptr storeWorkFailure()
{
    try {
        throw;
    } catch (const SQLite::Exception& error) {
        return fromStoreFailure(error);
    } catch (const RecordCodingError& error) {
        return cloudError(Code::internalError, error.localizedDescription());
    } catch (const CloudError&) {
        return std::current_exception();
    } catch (const std::exception& other) {
        return cloudError(Code::internalError, QStringLiteral("The cloud store failed: %1").arg(QString::fromUtf8(other.what())));
    }
}

void finishOperation(Operation& operation, std::exception_ptr error)
{
    if (auto* fetch = dynamic_cast<FetchRecordsOperation*>(&operation)) {
        if (fetch->fetchRecordsResultBlock)
            fetch->fetchRecordsResultBlock(error);
    } else if (auto* query = dynamic_cast<QueryOperation*>(&operation)) {
        if (query->queryResultBlock)
            query->queryResultBlock(std::nullopt, error);
    } else if (auto* modify = dynamic_cast<ModifyRecordsOperation*>(&operation)) {
        if (modify->modifyRecordsResultBlock)
            modify->modifyRecordsResultBlock(error);
    }
}

std::exception_ptr partialFailure(std::map<RecordID, std::shared_ptr<CloudError>> errors)
{
    CloudError error(Code::partialFailure);
    error.setPartialErrors(std::move(errors));
    return std::make_exception_ptr(error);
}

std::shared_ptr<CloudError> asCloudError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CloudError& cloudError) {
        return std::make_shared<CloudError>(cloudError);
    } catch (const std::exception& other) {
        return std::make_shared<CloudError>(Code::internalError, QString::fromUtf8(other.what()));
    }
}

} // namespace

EmbeddedCloudDatabase::EmbeddedCloudDatabase(QString rootPath, std::function<std::optional<QString>()> currentUserRecordName)
    : m_rootPath(std::move(rootPath))
    , m_currentUser(std::move(currentUserRecordName))
{
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

EmbeddedCloudDatabase::~EmbeddedCloudDatabase()
{
    m_worker.waitForDone();
}

void EmbeddedCloudDatabase::add(std::shared_ptr<Operation> operation)
{
    auto self = std::static_pointer_cast<EmbeddedCloudDatabase>(shared_from_this());
    m_worker.start([self, operation]() mutable {
        auto database = std::move(self);
        // Nothing thrown may leave the worker thread: that would end the process.
        try {
            database->run(*operation);
        } catch (const std::exception& error) {
            tovrani::logError(QStringLiteral("A cloud operation failed unexpectedly: %1").arg(QString::fromUtf8(error.what())));
            finishOperation(*operation, cloudError(Code::internalError, QString::fromUtf8(error.what())));
        } catch (...) {
            tovrani::logError(QStringLiteral("A cloud operation failed unexpectedly"));
            finishOperation(*operation, cloudError(Code::internalError));
        }
        // The database must never end on its own worker thread (its pool would wait for itself), so the
        // last reference is let go on the main thread.
        if (QCoreApplication::instance())
            tovrani::runOnMain([database = std::move(database)]() mutable { database.reset(); });
    });
}

void EmbeddedCloudDatabase::run(Operation& operation)
{
    using namespace std::chrono;
    std::lock_guard lock(m_storeMutex);

    if (auto delay = m_faults.delay(); delay.count() > 0) {
        const auto timeout = milliseconds(qint64(std::min(operation.configuration.timeoutIntervalForRequest,
                                                     operation.configuration.timeoutIntervalForResource)
            * 1000.0));
        if (!operation.waitUnlessCancelled(std::min(delay, timeout))) {
            finishOperation(operation, cloudError(Code::operationCancelled));
            return;
        }
        if (delay > timeout) {
            finishOperation(operation, std::make_exception_ptr(NetworkError(NetworkError::Code::timedOut)));
            return;
        }
    }
    if (operation.isCancelled()) {
        finishOperation(operation, cloudError(Code::operationCancelled));
        return;
    }
    if (auto forced = m_faults.takeOperationError()) {
        finishOperation(operation, std::make_exception_ptr(*forced));
        return;
    }

    try {
        if (!m_store)
            m_store = std::make_unique<Store>(m_rootPath);
    } catch (...) {
        finishOperation(operation, storeWorkFailure());
        return;
    }
    const std::optional<QString> user = m_currentUser ? m_currentUser() : std::nullopt;

    // Fetch by identifiers.
    if (auto* fetch = dynamic_cast<FetchRecordsOperation*>(&operation)) {
        std::map<RecordID, std::shared_ptr<CloudError>> failures;
        try {
            for (const auto& id : fetch->recordIDs) {
                if (fetch->isCancelled()) {
                    finishOperation(operation, cloudError(Code::operationCancelled));
                    return;
                }
                RecordResult result;
                if (auto forced = m_faults.recordError(id.recordName)) {
                    result.error = cloudError(*forced);
                } else if (auto row = m_store->find(id)) {
                    result.record = m_store->materialize(*row, fetch->desiredKeys, user);
                } else {
                    result.error = cloudError(Code::unknownItem);
                }
                if (result.error)
                    failures[id] = asCloudError(result.error);
                else if (fetch->perRecordProgressBlock)
                    fetch->perRecordProgressBlock(id, 1.0);
                if (fetch->perRecordResultBlock)
                    fetch->perRecordResultBlock(id, result);
            }
        } catch (...) {
            finishOperation(operation, storeWorkFailure());
            return;
        }
        finishOperation(operation, failures.empty() ? nullptr : partialFailure(std::move(failures)));
        return;
    }

    // Query.
    if (auto* query = dynamic_cast<QueryOperation*>(&operation)) {
        std::shared_ptr<const Query> q = query->query;
        std::optional<RecordZoneID> zone = query->zoneID;
        std::optional<std::vector<std::optional<Bound>>> after;
        if (query->cursor) {
            q = query->cursor->query();
            zone = query->cursor->zoneID();
            after = decodeCursorToken(query->cursor->token());
            if (!q || !after) {
                finishOperation(operation, cloudError(Code::invalidArguments, QStringLiteral("The query cursor is not valid.")));
                return;
            }
        }
        if (!q) {
            finishOperation(operation, cloudError(Code::invalidArguments, QStringLiteral("The operation has no query.")));
            return;
        }
        const int pageSize = query->resultsLimit <= 0 ? maximumPageSize : std::min(query->resultsLimit, maximumPageSize);
        std::vector<StoredRow> rows;
        try {
            rows = m_store->query(*q, zone.value_or(RecordZoneID::defaultZone()), pageSize + 1, after);
        } catch (...) {
            finishOperation(operation, storeWorkFailure());
            return;
        }
        const bool hasMore = int(rows.size()) > pageSize;
        if (hasMore)
            rows.pop_back();
        for (const auto& row : rows) {
            if (query->isCancelled()) {
                finishOperation(operation, cloudError(Code::operationCancelled));
                return;
            }
            RecordResult result;
            if (auto forced = m_faults.recordError(row.recordID.recordName))
                result.error = cloudError(*forced);
            else
                result.record = m_store->materialize(row, query->desiredKeys, user);
            if (query->recordMatchedBlock)
                query->recordMatchedBlock(row.recordID, result);
        }
        std::optional<QueryCursor> next;
        if (hasMore) {
            next = QueryCursor(q, zone, encodeCursorToken(rows.back().sortValues));
        }
        if (query->queryResultBlock)
            query->queryResultBlock(next, nullptr);
        return;
    }

    // Modify.
    auto* modify = dynamic_cast<ModifyRecordsOperation*>(&operation);
    if (!modify) {
        finishOperation(operation, cloudError(Code::invalidArguments));
        return;
    }
    if (!user) {
        finishOperation(operation, cloudError(Code::notAuthenticated));
        return;
    }

    struct Outcome {
        RecordID id;
        RecordPtr saved;
        std::exception_ptr error;
    };
    std::vector<Outcome> saves;
    std::vector<Outcome> deletes;
    std::vector<QString> newFiles;
    std::set<QString> releasedFiles;
    const double now = secondsSinceEpoch(QDateTime::currentDateTimeUtc());
    bool failed = false;

    auto saveOne = [&](const RecordPtr& record) -> RecordPtr {
        const RecordID& id = record->recordID();
        if (id.zoneID != RecordZoneID::defaultZone())
            throw CloudError(Code::zoneNotFound, QStringLiteral("The public database has only the default zone."));
        if (auto forced = m_faults.recordError(id.recordName))
            throw CloudError(*forced);
        auto existing = m_store->find(id);
        if (m_faults.takeConflict(id.recordName) || (existing && modify->savePolicy == ModifyRecordsOperation::SavePolicy::ifServerRecordUnchanged
                                                        && record->recordChangeTag() != existing->changeTag)) {
            CloudError conflict(Code::serverRecordChanged);
            if (existing)
                conflict.setServerRecord(m_store->materialize(*existing, std::nullopt, user));
            throw conflict;
        }
        if (existing && existing->type != record->recordType())
            throw CloudError(Code::invalidArguments, QStringLiteral("The record exists with another type."));
        if (existing && existing->creator != *user)
            throw CloudError(Code::permissionFailure);

        // The caller's values that this save writes.
        std::map<QString, FieldValue> written;
        QSet<QString> removed;
        const bool replaceAll = !existing || modify->savePolicy == ModifyRecordsOperation::SavePolicy::allKeys;
        if (replaceAll) {
            written = record->fields();
        } else {
            for (const auto& key : record->changedKeys()) {
                if (auto* value = record->value(key))
                    written.emplace(key, *value);
                else
                    removed.insert(key);
            }
        }
        StoredRow row;
        if (existing)
            row = *existing;
        else {
            row.type = record->recordType();
            row.recordID = id;
            row.created = now;
            row.creator = *user;
        }
        std::map<QString, FieldValue> fields = replaceAll ? std::map<QString, FieldValue>() : row.fields;
        for (const auto& key : removed)
            fields.erase(key);
        for (const auto& [key, value] : written)
            fields[key] = m_store->storeAssets(value, newFiles);
        if (existing) {
            const auto before = Store::assetsOf(existing->fields);
            const auto after = Store::assetsOf(fields);
            for (const auto& name : before)
                if (!after.contains(name))
                    releasedFiles.insert(name);
        }
        row.fields = std::move(fields);
        row.modified = now;
        row.modifier = *user;
        row.changeTag = newChangeTag();
        row.id = m_store->writeRow(row, existing.has_value());
        return m_store->materialize(row, std::nullopt, user, &written);
    };

    auto deleteOne = [&](const RecordID& id) {
        if (auto forced = m_faults.recordError(id.recordName))
            throw CloudError(*forced);
        auto existing = m_store->find(id);
        if (!existing)
            throw CloudError(Code::unknownItem);
        if (existing->creator != *user)
            throw CloudError(Code::permissionFailure);
        for (const auto& name : Store::assetsOf(existing->fields))
            releasedFiles.insert(name);
        m_store->deleteRow(existing->id);
    };

    try {
        m_store->begin();
    } catch (const SQLite::Exception& error) {
        finishOperation(operation, fromStoreFailure(error));
        return;
    }
    try {
        auto attempt = [&](auto&& step, Outcome& outcome) {
            if (!modify->isAtomic)
                m_store->savepoint();
            try {
                step();
                if (!modify->isAtomic)
                    m_store->releaseSavepoint();
            } catch (const SQLite::Exception& error) {
                const int code = error.getErrorCode() & 0xff;
                if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_FULL || code == SQLITE_IOERR)
                    throw;
                outcome.error = fromStoreFailure(error);
            } catch (...) {
                outcome.error = std::current_exception();
            }
            if (outcome.error) {
                failed = true;
                if (!modify->isAtomic)
                    m_store->rollbackSavepoint();
            }
        };
        for (const auto& record : modify->recordsToSave) {
            Outcome outcome{record->recordID(), nullptr, nullptr};
            if (!(modify->isAtomic && failed))
                attempt([&] { outcome.saved = saveOne(record); }, outcome);
            saves.push_back(std::move(outcome));
        }
        for (const auto& id : modify->recordIDsToDelete) {
            Outcome outcome{id, nullptr, nullptr};
            if (!(modify->isAtomic && failed))
                attempt([&] { deleteOne(id); }, outcome);
            deletes.push_back(std::move(outcome));
        }
        if (modify->isCancelled()) {
            m_store->rollback();
            m_store->removeStoredAssets(newFiles);
            finishOperation(operation, cloudError(Code::operationCancelled));
            return;
        }
        if (modify->isAtomic && failed) {
            m_store->rollback();
            m_store->removeStoredAssets(newFiles);
            for (auto* list : {&saves, &deletes})
                for (auto& outcome : *list) {
                    outcome.saved.reset();
                    if (!outcome.error)
                        outcome.error = cloudError(Code::batchRequestFailed);
                }
        } else {
            m_store->commit();
            m_store->removeStoredAssets(releasedFiles);
        }
    } catch (const SQLite::Exception& error) {
        m_store->rollback();
        m_store->removeStoredAssets(newFiles);
        finishOperation(operation, fromStoreFailure(error));
        return;
    }

    std::map<RecordID, std::shared_ptr<CloudError>> failures;
    for (size_t i = 0; i < saves.size(); ++i) {
        const auto& outcome = saves[i];
        if (outcome.error)
            failures[outcome.id] = asCloudError(outcome.error);
        else if (modify->perRecordProgressBlock)
            modify->perRecordProgressBlock(modify->recordsToSave[i], 1.0);
        if (modify->perRecordSaveBlock)
            modify->perRecordSaveBlock(outcome.id, RecordResult{outcome.saved, outcome.error});
    }
    for (const auto& outcome : deletes) {
        if (outcome.error)
            failures[outcome.id] = asCloudError(outcome.error);
        if (modify->perRecordDeleteBlock)
            modify->perRecordDeleteBlock(outcome.id, outcome.error);
    }
    finishOperation(operation, failures.empty() ? nullptr : partialFailure(std::move(failures)));
}

} // namespace platform
