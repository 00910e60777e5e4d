/*
 * Collects cloud records under a mutex, so storing and reading may happen on different threads,
 * either by identifier for a batch or in arrival order for a query.
 */
#include "LumaveilKit/Cloud/CloudKitRecordAccumulator.h"

namespace lumaveil {

void CloudKitRecordAccumulator::store(const platform::RecordPtr& record)
{
    std::lock_guard lock(m_mutex);
    // A second record with the same identifier replaces the first.
    m_recordsByID[record->recordID()] = record;
}

std::vector<platform::RecordPtr> CloudKitRecordAccumulator::orderedRecords(const std::vector<platform::RecordID>& ids) const
{
    std::lock_guard lock(m_mutex);
    std::vector<platform::RecordPtr> ordered;
    ordered.reserve(ids.size());
    for (const auto& id : ids) {
        if (auto it = m_recordsByID.find(id); it != m_recordsByID.end())
            ordered.push_back(it->second);
    }
    return ordered;
}

void CloudKitQueryRecordAccumulator::append(const platform::RecordResult& result)
{
    std::lock_guard lock(m_mutex);
    // An error wins over a record in the same result, and errors after the first are dropped.
    if (result.error) {
        if (!m_firstError)
            m_firstError = result.error;
    } else if (result.record) {
        m_records.push_back(result.record);
    }
}

std::vector<platform::RecordPtr> CloudKitQueryRecordAccumulator::records() const
{
    std::lock_guard lock(m_mutex);
    // Copied under the lock, so later appends do not change the caller's list.
    return m_records;
}

std::exception_ptr CloudKitQueryRecordAccumulator::firstError() const
{
    std::lock_guard lock(m_mutex);
    return m_firstError;
}

} // namespace lumaveil
