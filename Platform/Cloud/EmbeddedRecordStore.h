#pragma once

// The records of the embedded cloud store in one SQLite file: the schema, reading and writing rows with
// the index of their searchable field values, queries, and transactions. Used on one thread at a time.

#include "Platform/Cloud/CloudRecord.h"
#include "Platform/Cloud/EmbeddedAssetFiles.h"
#include "Platform/Cloud/EmbeddedQuery.h"

#include <SQLiteCpp/Database.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace platform::embedded {

struct StoredRow {
    std::int64_t id = 0;
    QString type;
    RecordID recordID;
    double created = 0;
    double modified = 0;
    QString creator;
    QString modifier;
    QString changeTag;
    std::map<QString, FieldValue> fields;         // asset values hold stored file names
    std::vector<std::optional<Bound>> sortValues; // a query's row: its value of each sort term
    bool damaged = false;                         // a query's row whose fields cannot be read
};

class RecordStore {
public:
    // Opens (or makes) the store under `root`. Throws CloudError for a damaged store or one a newer
    // version made, SQLite::Exception when the file cannot be opened.
    explicit RecordStore(const QString& root);

    // Throws RecordCodingError for a record whose fields cannot be read.
    std::optional<StoredRow> find(const RecordID& id);
    // One page in the query's order, damaged rows marked (they still hold their place in the order); with `after` (the last row's sort values, record
    // name last) the page starts past that row, wherever rows were added or removed meanwhile.
    std::vector<StoredRow> query(
        const Query& query, const RecordZoneID& zone, int limit, const std::optional<std::vector<std::optional<Bound>>>& after);
    // A record as callers see it: the current user shown as the placeholder, assets handed out as copies,
    // the caller's own values where given.
    RecordPtr materialize(const StoredRow& row, const std::optional<QStringList>& desiredKeys, const std::optional<QString>& user,
        const std::map<QString, FieldValue>* callerValues = nullptr);

    void begin();
    void commit();
    // Logs instead of throwing: SQLite may have ended the transaction itself.
    void rollback();
    void savepoint();
    void releaseSavepoint();
    void rollbackSavepoint();

    // Writes the row and its field index; the row's id.
    std::int64_t writeRow(const StoredRow& row, bool exists);
    void deleteRow(std::int64_t id);

    AssetFiles& assets() { return m_assets; }
    // Whether a record's fields name the stored asset file.
    bool refersTo(const QString& storedName);

private:
    SQLite::Database m_db;
    AssetFiles m_assets;
};

} // namespace platform::embedded
