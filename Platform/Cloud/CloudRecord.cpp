/*
 * Implements hashing, list conversion and equality for the record model, and the field store of
 * Record. Callers write through setValue, which also notes the key as changed. Backends load a
 * record through setSystemFields and replaceFields, which leave those notes alone, so
 * clearChangedKeys is a separate step.
 */
#include "Platform/Cloud/CloudRecord.h"

#include <QUuid>

namespace platform {

size_t qHash(const RecordZoneID& zone, size_t seed)
{
    // Covers the same members as operator==, so equal identifiers hash alike.
    return qHashMulti(seed, zone.zoneName, zone.ownerName);
}

size_t qHash(const RecordID& id, size_t seed)
{
    return qHashMulti(seed, id.recordName, id.zoneID);
}

FieldValue::FieldValue(const QStringList& strings)
{
    FieldList list;
    list.reserve(size_t(strings.size()));
    // Each string becomes its own FieldValue; an empty list is stored as an empty FieldList, not
    // as text.
    for (const auto& s : strings)
        list.emplace_back(s);
    m_storage = std::move(list);
}

FieldValue::FieldValue(const std::vector<Reference>& references)
{
    FieldList list;
    list.reserve(references.size());
    for (const auto& r : references)
        list.emplace_back(r);
    m_storage = std::move(list);
}

bool FieldValue::operator==(const FieldValue& other) const
{
    // The held types must match too: FieldValue(1) equals FieldValue(true), both stored as the
    // 64-bit integer 1, but not FieldValue(1.0).
    return m_storage == other.m_storage;
}

Record::Record(QString recordType, RecordID recordID) : m_recordType(std::move(recordType)), m_recordID(std::move(recordID)) {}

QString Record::newRecordName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

const FieldValue* Record::value(const QString& key) const
{
    auto it = m_fields.find(key);
    // The pointer leads into the map, so it must not be used after the key is erased or the fields
    // are replaced.
    return it == m_fields.end() ? nullptr : &it->second;
}

void Record::setValue(const QString& key, std::optional<FieldValue> value)
{
    if (value)
        m_fields[key] = std::move(*value);
    else
        m_fields.erase(key);
    // Removals are noted too: a key in changedKeys() that is absent from fields() stands for a
    // removal.
    m_changedKeys.insert(key);
}

QStringList Record::allKeys() const
{
    QStringList keys;
    for (const auto& [key, value] : m_fields)
        keys.append(key);
    return keys;
}

void Record::setSystemFields(const SystemFields& system)
{
    m_creationDate = system.creationDate;
    m_modificationDate = system.modificationDate;
    m_creatorUserRecordID = system.creatorUserRecordID;
    m_lastModifiedUserRecordID = system.lastModifiedUserRecordID;
    m_recordChangeTag = system.recordChangeTag;
}

Record::SystemFields Record::systemFields() const
{
    return {m_creationDate, m_modificationDate, m_creatorUserRecordID, m_lastModifiedUserRecordID, m_recordChangeTag};
}

void Record::replaceFields(std::map<QString, FieldValue> fields)
{
    m_fields = std::move(fields);
}

bool Record::operator==(const Record& other) const
{
    // m_changedKeys is left out, so two records with the same content stay equal after one has its
    // notes cleared.
    return m_recordType == other.m_recordType && m_recordID == other.m_recordID && m_creationDate == other.m_creationDate
           && m_modificationDate == other.m_modificationDate && m_creatorUserRecordID == other.m_creatorUserRecordID
           && m_lastModifiedUserRecordID == other.m_lastModifiedUserRecordID && m_recordChangeTag == other.m_recordChangeTag
           && m_fields == other.m_fields;
}

} // namespace platform
