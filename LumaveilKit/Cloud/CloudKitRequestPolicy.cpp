/*
 * Checks a pair of time-outs once, at construction, and turns it into the configuration that goes
 * with a cloud call. Each function in CloudKitRequests follows the same path: build the
 * configuration from the policy, await the matching database or container method, and return its
 * result without catching errors. Retrying and logging are left to callers such as
 * CloudKitManager.
 */
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"

#include <QtGlobal>

#include <cmath>

namespace lumaveil {

bool CloudKitRequestPolicy::isValid(double requestTimeout, double resourceTimeout)
{
    // The finite tests turn away NaN and infinity. Equal values pass, as in 15 and 15, while 30
    // with 15 or 0 with 30 does not.
    return std::isfinite(requestTimeout) && std::isfinite(resourceTimeout) && requestTimeout > 0 && requestTimeout <= resourceTimeout;
}

CloudKitRequestPolicy::CloudKitRequestPolicy(double requestTimeout, double resourceTimeout)
    : m_requestTimeout(requestTimeout)
    , m_resourceTimeout(resourceTimeout)
{
    // qFatal ends the program, so a policy that exists after construction holds valid times.
    if (!isValid(requestTimeout, resourceTimeout))
        qFatal("CloudKitRequestPolicy needs 0 < request time-out <= resource time-out (got %g and %g)", requestTimeout, resourceTimeout);
}

const CloudKitRequestPolicy CloudKitRequestPolicy::standard(15, 30);
const CloudKitRequestPolicy CloudKitRequestPolicy::assetTransfer(30, 600);

platform::OperationConfiguration CloudKitRequestPolicy::makeConfiguration() const
{
    platform::OperationConfiguration configuration;
    configuration.timeoutIntervalForRequest = m_requestTimeout;
    configuration.timeoutIntervalForResource = m_resourceTimeout;
    return configuration;
}

namespace CloudKitRequests {

using namespace platform;

// The identifier and policy are taken by value so that the coroutine's frame owns them; the
// database is only referenced and must outlive the task.
tovrani::Task<RecordPtr> record(CloudDatabase& database, RecordID id, CloudKitRequestPolicy policy)
{
    auto configuration = policy.makeConfiguration();
    co_return co_await database.record(std::move(id), std::move(configuration));
}

tovrani::Task<std::map<RecordID, RecordResult>> records(
    CloudDatabase& database, std::vector<RecordID> ids, std::optional<QStringList> desiredKeys, CloudKitRequestPolicy policy)
{
    auto configuration = policy.makeConfiguration();
    co_return co_await database.records(std::move(ids), std::move(desiredKeys), std::move(configuration));
}

tovrani::Task<QueryResult> records(CloudDatabase& database, Query query, std::optional<RecordZoneID> zoneID, std::optional<QStringList> desiredKeys,
    int resultsLimit, CloudKitRequestPolicy policy)
{
    auto configuration = policy.makeConfiguration();
    co_return co_await database.records(std::move(query), std::move(zoneID), std::move(desiredKeys), resultsLimit, std::move(configuration));
}

tovrani::Task<QueryResult> records(
    CloudDatabase& database, QueryCursor cursor, std::optional<QStringList> desiredKeys, int resultsLimit, CloudKitRequestPolicy policy)
{
    auto configuration = policy.makeConfiguration();
    co_return co_await database.records(std::move(cursor), std::move(desiredKeys), resultsLimit, std::move(configuration));
}

tovrani::Task<RecordPtr> save(CloudDatabase& database, RecordPtr record, CloudKitRequestPolicy policy)
{
    auto configuration = policy.makeConfiguration();
    co_return co_await database.save(std::move(record), std::move(configuration));
}

// The container is a reference, so the caller has to hold it until the task ends, as
// checkAvailability does with its shared pointer.
tovrani::Task<AccountStatus> accountStatus(CloudContainer& container, CloudKitRequestPolicy policy)
{
    auto configuration = policy.makeConfiguration();
    co_return co_await container.accountStatus(std::move(configuration));
}

tovrani::Task<RecordID> userRecordID(CloudContainer& container, CloudKitRequestPolicy policy)
{
    auto configuration = policy.makeConfiguration();
    co_return co_await container.userRecordID(std::move(configuration));
}

} // namespace CloudKitRequests

} // namespace lumaveil
