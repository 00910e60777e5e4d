#pragma once

// The record model of the cloud record service: identifiers, references, assets, typed field values and
// records. Records are shared objects (RecordPtr): every holder sees the others' writes.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace platform {

// The record name that stands for the signed-in user (creator of the records that account made).
inline const QString currentUserDefaultName = QStringLiteral("__defaultOwner__");

struct RecordZoneID {
    QString zoneName = defaultZoneName();
    QString ownerName = currentUserDefaultName;

    static QString defaultZoneName() { return QStringLiteral("_defaultZone"); }
    static RecordZoneID defaultZone() { return {}; }
    bool operator==(const RecordZoneID&) const = default;
    bool operator<(const RecordZoneID& other) const { return zoneName != other.zoneName ? zoneName < other.zoneName : ownerName < other.ownerName; }
};

struct RecordID {
    QString recordName;
    RecordZoneID zoneID;

    RecordID() = default;
    explicit RecordID(QString name, RecordZoneID zone = {}) : recordName(std::move(name)), zoneID(std::move(zone)) {}
    bool operator==(const RecordID&) const = default;
    bool operator<(const RecordID& other) const { return recordName != other.recordName ? recordName < other.recordName : zoneID < other.zoneID; }
};

size_t qHash(const RecordZoneID& zone, size_t seed = 0);
size_t qHash(const RecordID& id, size_t seed = 0);

// A link to another record. The service stores no delete action other than none.
struct Reference {
    enum class Action { none, deleteSelf };
    RecordID recordID;
    Action action = Action::none;

    bool operator==(const Reference&) const = default;
};

// A file attached to a record. On save the service takes a copy of the file; a fetched asset's file is a
// copy that belongs to the caller.
struct CloudAsset {
    QString fileURL; // local file path
    bool operator==(const CloudAsset&) const = default;
};

class FieldValue;
using FieldList = std::vector<FieldValue>;

// One field value: text, 64-bit integer, double, bytes, date, reference, asset, or a list of those.
// Booleans are stored as the integers 0 and 1.
class FieldValue {
public:
    using Storage = std::variant<QString, std::int64_t, double, QByteArray, QDateTime, Reference, CloudAsset, FieldList>;

    FieldValue() : m_storage(QString()) {}
    FieldValue(QString v) : m_storage(std::move(v)) {}
    FieldValue(const char* v) : m_storage(QString::fromUtf8(v)) {}
    FieldValue(std::int64_t v) : m_storage(v) {}
    FieldValue(int v) : m_storage(std::int64_t(v)) {}
    FieldValue(long long v) : m_storage(std::int64_t(v)) {}
    FieldValue(bool v) : m_storage(std::int64_t(v ? 1 : 0)) {}
    FieldValue(double v) : m_storage(v) {}
    FieldValue(QByteArray v) : m_storage(std::move(v)) {}
    FieldValue(QDateTime v) : m_storage(std::move(v)) {}
    FieldValue(Reference v) : m_storage(std::move(v)) {}
    FieldValue(CloudAsset v) : m_storage(std::move(v)) {}
    FieldValue(FieldList v) : m_storage(std::move(v)) {}
    FieldValue(const QStringList& strings);
    FieldValue(const std::vector<Reference>& references);

    const Storage& storage() const { return m_storage; }
    template <typename T>
    const T* get() const
    {
        return std::get_if<T>(&m_storage);
    }
    template <typename T>
    bool holds() const
    {
        return std::holds_alternative<T>(m_storage);
    }

    bool operator==(const FieldValue& other) const;

private:
    Storage m_storage;
};

class Record;
using RecordPtr = std::shared_ptr<Record>;

class Record {
public:
    Record(QString recordType, RecordID recordID);
    explicit Record(QString recordType) : Record(std::move(recordType), RecordID(newRecordName())) {}

    // A new random name: an upper-case UUID text.
    static QString newRecordName();

    const QString& recordType() const { return m_recordType; }
    const RecordID& recordID() const { return m_recordID; }

    // System fields, set by the service.
    const std::optional<QDateTime>& creationDate() const { return m_creationDate; }
    const std::optional<QDateTime>& modificationDate() const { return m_modificationDate; }
    const std::optional<RecordID>& creatorUserRecordID() const { return m_creatorUserRecordID; }
    const std::optional<RecordID>& lastModifiedUserRecordID() const { return m_lastModifiedUserRecordID; }
    const std::optional<QString>& recordChangeTag() const { return m_recordChangeTag; }

    const FieldValue* value(const QString& key) const;
    // Stores a value; nothing removes the key.
    void setValue(const QString& key, std::optional<FieldValue> value);
    QStringList allKeys() const;
    const std::map<QString, FieldValue>& fields() const { return m_fields; }
    // Keys written since the record came from the service (or since it was made).
    const QSet<QString>& changedKeys() const { return m_changedKeys; }

    // For backends: the system fields of a record as the service holds it.
    struct SystemFields {
        std::optional<QDateTime> creationDate;
        std::optional<QDateTime> modificationDate;
        std::optional<RecordID> creatorUserRecordID;
        std::optional<RecordID> lastModifiedUserRecordID;
        std::optional<QString> recordChangeTag;
    };
    void setSystemFields(const SystemFields& system);
    SystemFields systemFields() const;
    void replaceFields(std::map<QString, FieldValue> fields);
    void clearChangedKeys() { m_changedKeys.clear(); }

    RecordPtr copy() const { return std::make_shared<Record>(*this); }

    // Content equality: identity, type, system fields and every field.
    bool operator==(const Record& other) const;

private:
    QString m_recordType;
    RecordID m_recordID;
    std::optional<QDateTime> m_creationDate;
    std::optional<QDateTime> m_modificationDate;
    std::optional<RecordID> m_creatorUserRecordID;
    std::optional<RecordID> m_lastModifiedUserRecordID;
    std::optional<QString> m_recordChangeTag;
    std::map<QString, FieldValue> m_fields;
    QSet<QString> m_changedKeys;
};

inline RecordPtr makeRecord(QString recordType, RecordID id)
{
    return std::make_shared<Record>(std::move(recordType), std::move(id));
}

} // namespace platform

template <>
struct std::hash<platform::RecordID> {
    size_t operator()(const platform::RecordID& id) const noexcept { return platform::qHash(id); }
};
