/*
 * Runs queries page by page, fetches records by ID, and saves or deletes records in chunks. The
 * query functions differ in page size, in whether they go past the first page and in what they do
 * with a record, but all of them hand the work to one page walker. The modify functions cut their
 * input into chunks and wait for each operation before they start the next. These paths move to
 * the main thread before their first request, and the database is passed by reference, so it must
 * outlive the awaited call.
 */
#include "LumaveilKit/Records/RecordOperations.h"

#include "LumaveilKit/Cloud/CloudKitBatchedFetch.h"
#include "LumaveilKit/Cloud/CloudKitContinuation.h"
#include "LumaveilKit/Cloud/CloudKitError.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <cstdio>
#include <map>

namespace lumaveil::RecordOperations {

using namespace platform;

namespace {

platform::OperationConfiguration pageConfiguration()
{
    return CloudKitRequestPolicy::standard.makeConfiguration();
}

// A failed record of a page: the standard-output line callers have always seen, and a warning in the log.
void reportFailedRecord(const RecordResult& result)
{
    const QString line = QStringLiteral("Error fetching record: ") + describeError(result.error);
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    tovrani::logWarn(line);
}

// Walks the pages of a query; `allPages` follows the cursors. Each successful record goes to `deliver`.
tovrani::Task<> walkPages(CloudDatabase& database, Query query, std::optional<QStringList> desiredKeys, std::function<int()> pageLimit, bool allPages,
    std::function<void(const RecordPtr&)> deliver)
{
    // Gets onto the main thread before the page limit is read and the first request is made.
    co_await tovrani::resumeOnMain();
    const int limit = pageLimit();
    auto configuration = pageConfiguration();
    auto page = co_await database.records(std::move(query), std::nullopt, desiredKeys, limit, configuration);
    while (true) {
        // One failed record does not end the walk: it is reported and left out, so a result can
        // hold fewer records than the query matched.
        for (const auto& [id, result] : page.matchResults) {
            if (result.error)
                reportFailedRecord(result);
            else
                deliver(result.record);
        }
        // A page without a cursor is the last one. With allPages false the walk ends after the
        // first page even if there is a cursor.
        if (!allPages || !page.cursor)
            break;
        // Copied out first, because the request that uses it up also replaces page.
        auto cursor = *page.cursor;
        // Limit and configuration are made anew for each page, so a change to the CKDatabase
        // settings during a long walk takes effect on the next page.
        const int nextLimit = pageLimit();
        auto nextConfiguration = pageConfiguration();
        page = co_await database.records(std::move(cursor), desiredKeys, nextLimit, nextConfiguration);
    }
}

} // namespace

// The batch limit caps an explicit limit as well as the default. With a batch limit of 200, a
// request for 500 gives 200 and a request for 50 stays 50.
int cappedPageLimit(std::optional<int> resultsLimit)
{
    return std::min(CKDatabase::batchLimit.load(), resultsLimit.value_or(CKDatabase::defaultBatchSize.load()));
}

// Reads a single page; matches beyond the page limit are not returned, and nothing tells the
// caller that there were more.
tovrani::Task<std::vector<RecordPtr>> fetchRecords(CloudDatabase& database, Query query, std::optional<int> resultsLimit)
{
    std::vector<RecordPtr> records;
    std::function<int()> limit = [resultsLimit] { return cappedPageLimit(resultsLimit); };
    // Capturing the local by reference works because walkPages is awaited to its end before
    // records goes out of scope.
    std::function<void(const RecordPtr&)> deliver = [&records](const RecordPtr& record) { records.push_back(record); };
    co_await walkPages(database, std::move(query), std::nullopt, std::move(limit), false, std::move(deliver));
    co_return records;
}

// Here resultsLimit is the size of a page, not a total: 250 matches with a page limit of 100 are
// requested in three pages, and all pages are collected.
tovrani::Task<std::vector<RecordPtr>> fetchAllRecords(CloudDatabase& database, Query query, std::optional<int> resultsLimit)
{
    std::vector<RecordPtr> records;
    std::function<int()> limit = [resultsLimit] { return cappedPageLimit(resultsLimit); };
    std::function<void(const RecordPtr&)> deliver = [&records](const RecordPtr& record) { records.push_back(record); };
    co_await walkPages(database, std::move(query), std::nullopt, std::move(limit), true, std::move(deliver));
    co_return records;
}

tovrani::Task<std::vector<RecordPtr>> fetchAllRecords(CloudDatabase& database, Query query)
{
    std::vector<RecordPtr> records;
    // Uses the query maximum directly, so neither the batch limit nor the default batch size
    // applies.
    std::function<int()> limit = [] { return QueryOperation::maximumResults; };
    std::function<void(const RecordPtr&)> deliver = [&records](const RecordPtr& record) { records.push_back(record); };
    co_await walkPages(database, std::move(query), std::nullopt, std::move(limit), true, std::move(deliver));
    co_return records;
}

// Hands records on as pages arrive and collects nothing, which keeps memory use low for large
// results. onRecord must be set, since calling an empty std::function throws. Without a filter the
// query uses the always-true predicate.
tovrani::Task<> processAllRecords(CloudDatabase& database, QString recordType, std::optional<Predicate> filter,
    std::optional<QStringList> desiredKeys, std::optional<int> resultsLimit, std::function<void(const RecordPtr&)> onRecord)
{
    Query query(std::move(recordType), filter.value_or(Predicate::truePredicate()));
    std::function<int()> limit = [resultsLimit] { return cappedPageLimit(resultsLimit); };
    co_await walkPages(database, std::move(query), std::move(desiredKeys), std::move(limit), true, std::move(onRecord));
}

tovrani::Task<std::vector<RecordPtr>> fetchAllTypedRecords(
    CloudDatabase& database, QString recordType, std::optional<Predicate> filter, std::optional<QStringList> desiredKeys)
{
    std::vector<RecordPtr> records;
    Query query(recordType, filter.value_or(Predicate::truePredicate()));
    std::function<int()> limit = [] { return QueryOperation::maximumResults; };
    // recordType is copied into the lambda and therefore must not be moved into the query above.
    // Records of another type are dropped.
    std::function<void(const RecordPtr&)> deliver = [&records, recordType](const RecordPtr& record) {
        if (record->recordType() == recordType)
            records.push_back(record);
    };
    co_await walkPages(database, std::move(query), std::move(desiredKeys), std::move(limit), true, std::move(deliver));
    co_return records;
}

tovrani::Task<std::vector<RecordPtr>> fetchAllRecordsWithProgress(CloudDatabase& database, std::vector<RecordID> recordIDs,
    std::optional<int> resultsLimit, CloudKitRequestPolicy policy, std::function<void(double)> onProgress, tovrani::CancellationToken token)
{
    co_await tovrani::resumeOnMain();
    const int batchSize = std::min(CKDatabase::batchLimit.load(), resultsLimit.value_or(CKDatabase::defaultBatchSize.load()));
    // The caller keeps the database alive while it awaits the fetch.
    CloudDatabase* target = &database;
    std::function<void(std::shared_ptr<Operation>)> add = [target](std::shared_ptr<Operation> operation) { target->add(std::move(operation)); };
    // With six arguments this picks another overload than the single-page fetchRecords above. The
    // token and progress callback are passed on to it.
    auto records = co_await fetchRecords(std::move(recordIDs), batchSize, policy, std::move(onProgress), std::move(add), token);
    co_return records;
}

namespace {

// Five items with size 2 give chunks of 2, 2 and 1, and an empty input gives no chunks. The size
// must be at least 1, or the loop would never advance.
template <typename T>
std::vector<std::vector<T>> chunked(const std::vector<T>& items, size_t size)
{
    std::vector<std::vector<T>> chunks;
    for (size_t start = 0; start < items.size(); start += size)
        chunks.emplace_back(items.begin() + std::ptrdiff_t(start), items.begin() + std::ptrdiff_t(std::min(items.size(), start + size)));
    return chunks;
}

// Runs one modify operation and waits for its result block (the first call only).
tovrani::Task<> runModify(CloudDatabase& database, std::shared_ptr<ModifyRecordsOperation> operation)
{
    // Shared by this coroutine and the result block, so it stays alive for whichever finishes
    // last.
    auto continuation = std::make_shared<CloudKitContinuation<NoValue>>();
    operation->modifyRecordsResultBlock = [continuation](std::exception_ptr error) {
        if (error)
            continuation->resume(error);
        else
            continuation->resume(NoValue{});
    };
    // Added only after the block is in place, because the operation may finish before the next
    // statement runs.
    database.add(operation);
    co_await *continuation;
}

} // namespace

tovrani::Task<> modifyAllRecords(
    CloudDatabase& database, std::optional<std::vector<RecordPtr>> recordsToSave, std::optional<std::vector<RecordID>> recordIDsToDelete)
{
    co_await tovrani::resumeOnMain();
    // The lower bound of 1 keeps a zero or negative batch size from reaching chunked().
    const size_t size = size_t(std::max(1, CKDatabase::defaultBatchSize.load()));
    // All saves finish before the first delete starts. Atomicity is set per operation, so it spans
    // one chunk and not the whole call: chunks saved earlier are not undone by a later failure.
    for (auto& chunk : chunked(recordsToSave.value_or(std::vector<RecordPtr>()), size)) {
        auto operation = std::make_shared<ModifyRecordsOperation>();
        operation->recordsToSave = std::move(chunk);
        operation->isAtomic = true;
        co_await runModify(database, operation);
    }
    for (auto& chunk : chunked(recordIDsToDelete.value_or(std::vector<RecordID>()), size)) {
        auto operation = std::make_shared<ModifyRecordsOperation>();
        operation->recordIDsToDelete = std::move(chunk);
        operation->isAtomic = true;
        co_await runModify(database, operation);
    }
}

tovrani::Task<> modifyAllRecordsWithProgress(CloudDatabase& database, std::optional<std::vector<RecordPtr>> recordsToSave,
    std::optional<QualityOfService> qualityOfService, std::function<void(double)> onProgress)
{
    co_await tovrani::resumeOnMain();
    const size_t size = size_t(std::max(1, CKDatabase::defaultBatchSize.load()));
    auto chunks = chunked(recordsToSave.value_or(std::vector<RecordPtr>()), size);
    // With nothing to save this is 0, but then the loop below does not run, so there is no
    // division by it and no progress call.
    const double chunkCount = double(chunks.size());
    int completed = 0;
    for (auto& chunk : chunks) {
        auto operation = std::make_shared<ModifyRecordsOperation>();
        operation->isAtomic = true;
        if (qualityOfService)
            operation->qualityOfService = qualityOfService;
        auto fractions = std::make_shared<std::map<RecordID, double>>();
        // Each record starts at 0, so records that have not reported yet still count in the
        // average. This has to happen before the chunk is moved into the operation.
        for (const auto& record : chunk)
            fractions->emplace(record->recordID(), 0.0);
        operation->recordsToSave = std::move(chunk);
        // Called on the service's thread, one callback at a time for this operation.
        operation->perRecordProgressBlock = [fractions, completed, chunkCount, onProgress](const RecordPtr& record, double fraction) {
            (*fractions)[record->recordID()] = fraction;
            double sum = 0;
            for (const auto& [id, f] : *fractions)
                sum += f;
            // The average of this chunk plus the finished chunks, as a share of all chunks. With
            // one of four chunks done and two records at 1.0 and 0.5, this is (0.75 + 1) / 4 =
            // 0.4375. The block holds its own copy of completed, taken when the operation was set
            // up.
            const double overall = (sum / double(fractions->size()) + completed) / chunkCount;
            if (onProgress)
                tovrani::runOnMain([onProgress, overall] { onProgress(overall); });
        };
        co_await runModify(database, operation);
        // Counted only once the operation has succeeded; the last chunk then reports exactly 1.0.
        ++completed;
        if (onProgress)
            onProgress(double(completed) / chunkCount);
    }
}

} // namespace lumaveil::RecordOperations
