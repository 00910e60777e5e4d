#pragma once

#include "Platform/Cloud/CloudOperations.h"

#include <map>
#include <mutex>
#include <vector>

namespace lumaveil {

// Records of a batched fetch, keyed by identifier, read back in the order of a request.
class CloudKitRecordAccumulator {
public:
    void store(const platform::RecordPtr& record);
    // Identifiers without a record are skipped; one listed twice yields its record twice.
    std::vector<platform::RecordPtr> orderedRecords(const std::vector<platform::RecordID>& ids) const;

private:
    mutable std::mutex m_mutex;
    std::map<platform::RecordID, platform::RecordPtr> m_recordsByID;
};

// Records of a paged query in arrival order, with the first per-record error.
class CloudKitQueryRecordAccumulator {
public:
    void append(const platform::RecordResult& result);
    std::vector<platform::RecordPtr> records() const;
    std::exception_ptr firstError() const;

private:
    mutable std::mutex m_mutex;
    std::vector<platform::RecordPtr> m_records;
    std::exception_ptr m_firstError;
};

} // namespace lumaveil
