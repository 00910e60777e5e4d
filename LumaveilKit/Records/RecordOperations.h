#pragma once

// The record operations every cloud service shares: paged queries, typed fetches, the batched fetch
// by identifiers and chunked saves and deletes. All run on the main thread.

#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Records/CKModel.h"

#include "Platform/Cloud/CloudDatabase.h"

#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace lumaveil {

// Process-wide settings, read when they are needed (before every page, at the start of a modify).
namespace CKDatabase {
// Upper bound of every capped page limit and of the batch size of the fetch by identifiers.
inline std::atomic<int> batchLimit{400};
// Page limit and batch size when the caller gives none; chunk size of both modify operations.
inline std::atomic<int> defaultBatchSize{100};
} // namespace CKDatabase

// The same two settings under the names the catalog code uses.
inline std::atomic<int>& defaultQueryResultsLimit = CKDatabase::defaultBatchSize;
inline std::atomic<int>& maximumQueryResultsLimit = CKDatabase::batchLimit;

namespace RecordOperations {

// min(batchLimit, limit or defaultBatchSize).
int cappedPageLimit(std::optional<int> resultsLimit);

// The records of the first page only; a record that failed is left out and logged.
tovrani::Task<std::vector<RecordPtr>> fetchRecords(platform::CloudDatabase& database, platform::Query query, std::optional<int> resultsLimit = {});
// The same operation under the name the catalog code uses.
inline tovrani::Task<std::vector<RecordPtr>> queryRecords(platform::CloudDatabase& database, platform::Query query, std::optional<int> limit = {})
{
    return fetchRecords(database, std::move(query), limit);
}
tovrani::Task<std::vector<RecordPtr>> fetchAllRecords(platform::CloudDatabase& database, platform::Query query, std::optional<int> resultsLimit);
// Every page at the service's largest page size.
tovrani::Task<std::vector<RecordPtr>> fetchAllRecords(platform::CloudDatabase& database, platform::Query query);
tovrani::Task<> processAllRecords(platform::CloudDatabase& database, QString recordType, std::optional<platform::Predicate> filter,
    std::optional<QStringList> desiredKeys, std::optional<int> resultsLimit, std::function<void(const RecordPtr&)> onRecord);

// Pages through every record of T's type; records of another type are skipped.
tovrani::Task<std::vector<RecordPtr>> fetchAllTypedRecords(
    platform::CloudDatabase& database, QString recordType, std::optional<platform::Predicate> filter, std::optional<QStringList> desiredKeys);
template <CKTyped T>
tovrani::Task<std::vector<T>> fetchAllRecords(
    platform::CloudDatabase& database, std::optional<platform::Predicate> filter = {}, std::optional<QStringList> desiredKeys = {})
{
    auto records = co_await fetchAllTypedRecords(database, T::recordType, std::move(filter), std::move(desiredKeys));
    std::vector<T> models;
    models.reserve(records.size());
    for (auto& record : records)
        models.emplace_back(std::move(record));
    co_return models;
}
// Calls `onRecord` with a model of every fetched record, without a type test.
template <CKTyped T>
tovrani::Task<> processAllRecords(platform::CloudDatabase& database, std::optional<platform::Predicate> filter,
    std::optional<QStringList> desiredKeys, std::optional<int> resultsLimit, std::function<void(const T&)> onRecord)
{
    std::function<void(const RecordPtr&)> deliver = [onRecord](const RecordPtr& record) { onRecord(T(record)); };
    co_await processAllRecords(database, T::recordType, std::move(filter), std::move(desiredKeys), resultsLimit, std::move(deliver));
}

// The batched fetch by identifiers with batches of min(batchLimit, resultsLimit or defaultBatchSize).
tovrani::Task<std::vector<RecordPtr>> fetchAllRecordsWithProgress(platform::CloudDatabase& database, std::vector<RecordID> recordIDs,
    std::optional<int> resultsLimit, CloudKitRequestPolicy policy, std::function<void(double)> onProgress, tovrani::CancellationToken token = {});

// Saves, then deletes, in chunks of defaultBatchSize, one atomic operation per chunk. Each chunk is
// atomic on its own, but the call as a whole is not: it stops at the first failing chunk and the
// chunks committed before it stay committed.
tovrani::Task<> modifyAllRecords(
    platform::CloudDatabase& database, std::optional<std::vector<RecordPtr>> recordsToSave, std::optional<std::vector<RecordID>> recordIDsToDelete);
// Saves in chunks of defaultBatchSize and reports the overall fraction on the main thread. Not atomic
// across chunks, as above.
tovrani::Task<> modifyAllRecordsWithProgress(platform::CloudDatabase& database, std::optional<std::vector<RecordPtr>> recordsToSave,
    std::optional<platform::QualityOfService> qualityOfService, std::function<void(double)> onProgress);

} // namespace RecordOperations

} // namespace lumaveil
