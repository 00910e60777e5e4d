#pragma once

#include "Platform/Cloud/CloudContainer.h"
#include "Platform/Cloud/CloudDatabase.h"

#include "TovraniFoundation/Concurrency/Task.h"

namespace lumaveil {

// The time-outs a request carries, in seconds. 0 < requestTimeout <= resourceTimeout, or the program stops.
class CloudKitRequestPolicy {
public:
    CloudKitRequestPolicy(double requestTimeout, double resourceTimeout);

    static bool isValid(double requestTimeout, double resourceTimeout);
    // Record reads and writes: 15 s per request, 30 s in all.
    static const CloudKitRequestPolicy standard;
    // Records that carry media files: 30 s per request, 600 s in all.
    static const CloudKitRequestPolicy assetTransfer;
    // Names other callers use for the same two presets.
    static const CloudKitRequestPolicy& metadata() { return standard; }
    static const CloudKitRequestPolicy& asset() { return assetTransfer; }

    double requestTimeout() const { return m_requestTimeout; }
    double resourceTimeout() const { return m_resourceTimeout; }
    platform::OperationConfiguration makeConfiguration() const;

    bool operator==(const CloudKitRequestPolicy&) const = default;

private:
    double m_requestTimeout;
    double m_resourceTimeout;
};

// One call under a policy. The service's errors pass on unchanged.
namespace CloudKitRequests {

tovrani::Task<platform::RecordPtr> record(platform::CloudDatabase& database, platform::RecordID id, CloudKitRequestPolicy policy);
tovrani::Task<std::map<platform::RecordID, platform::RecordResult>> records(
    platform::CloudDatabase& database, std::vector<platform::RecordID> ids, std::optional<QStringList> desiredKeys, CloudKitRequestPolicy policy);
tovrani::Task<platform::QueryResult> records(platform::CloudDatabase& database, platform::Query query, std::optional<platform::RecordZoneID> zoneID,
    std::optional<QStringList> desiredKeys, int resultsLimit, CloudKitRequestPolicy policy);
tovrani::Task<platform::QueryResult> records(platform::CloudDatabase& database, platform::QueryCursor cursor, std::optional<QStringList> desiredKeys,
    int resultsLimit, CloudKitRequestPolicy policy);
tovrani::Task<platform::RecordPtr> save(platform::CloudDatabase& database, platform::RecordPtr record, CloudKitRequestPolicy policy);
tovrani::Task<platform::AccountStatus> accountStatus(platform::CloudContainer& container, CloudKitRequestPolicy policy);
tovrani::Task<platform::RecordID> userRecordID(platform::CloudContainer& container, CloudKitRequestPolicy policy);

} // namespace CloudKitRequests

} // namespace lumaveil
