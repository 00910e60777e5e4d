/*
 * Fetches records batch by batch and merges the progress of single records into one overall
 * fraction. For each batch the operation's blocks fill a shared accumulator and end through a
 * bridge, which is given the continuation that the coroutine awaits. A failure or cancellation
 * leaves the loop, closes the progress and is rethrown, so the caller gets either the full result
 * or an error.
 */
#include "LumaveilKit/Cloud/CloudKitBatchedFetch.h"

#include "LumaveilKit/Cloud/CloudKitOperationBridge.h"
#include "LumaveilKit/Cloud/CloudKitRecordAccumulator.h"

#include "TovraniFoundation/Concurrency/MainThread.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumaveil {

CloudKitFetchProgress::CloudKitFetchProgress(const std::vector<platform::RecordID>& recordIDs, std::function<void(double)> onProgress)
    : m_onProgress(std::move(onProgress))
{
    // A repeated identifier gets one entry, so the mean is taken over distinct records.
    for (const auto& id : recordIDs)
        m_fractions.emplace(id, 0.0);
}

void CloudKitFetchProgress::update(const platform::RecordID& recordID, double fraction)
{
    // Reports still queued when the fetch ends are dropped here, as are NaN and infinities.
    if (m_isFinished || !std::isfinite(fraction))
        return;
    auto it = m_fractions.find(recordID);
    if (it == m_fractions.end())
        return;
    // A late, smaller fraction cannot move the progress back. With four records, the first one
    // reaching 0.5 reports 0.125.
    const double value = std::max(std::clamp(fraction, 0.0, 1.0), it->second);
    if (value == it->second)
        return;
    it->second = value;
    double sum = 0;
    for (const auto& [id, f] : m_fractions)
        sum += f;
    if (m_onProgress)
        m_onProgress(sum / double(m_fractions.size()));
}

void CloudKitFetchProgress::report(const platform::RecordID& recordID, double fraction)
{
    // The queued call holds its own reference, so the object lives until it has run.
    auto self = shared_from_this();
    tovrani::runOnMain([self, recordID, fraction] { self->update(recordID, fraction); });
}

tovrani::Task<std::vector<platform::RecordPtr>> fetchRecords(std::vector<platform::RecordID> recordIDs, int batchSize, CloudKitRequestPolicy policy,
    std::function<void(double)> onProgress, std::function<void(std::shared_ptr<platform::Operation>)> addOperation, tovrani::CancellationToken token)
{
    // The progress has no lock, so the loop that updates it directly has to run on the main
    // thread.
    co_await tovrani::resumeOnMain();
    token.throwIfCancelled();
    if (recordIDs.empty()) {
        if (onProgress)
            onProgress(1.0);
        co_return std::vector<platform::RecordPtr>();
    }

    auto accumulator = std::make_shared<CloudKitRecordAccumulator>();
    auto progress = std::make_shared<CloudKitFetchProgress>(recordIDs, onProgress);
    // A size of zero would never advance start.
    const size_t size = size_t(std::max(batchSize, 1));
    const size_t count = recordIDs.size();
    size_t start = 0;
    std::exception_ptr failure;
    while (true) {
        // Stored, not thrown, so that the progress is still closed after the loop.
        if (token.isCancelled()) {
            failure = std::make_exception_ptr(tovrani::CancellationError());
            break;
        }
        const size_t end = std::min(count, start + size);
        std::vector<platform::RecordID> batch(recordIDs.begin() + std::ptrdiff_t(start), recordIDs.begin() + std::ptrdiff_t(end));

        auto bridge = std::make_shared<CloudKitOperationBridge<NoValue>>();
        auto continuation = std::make_shared<CloudKitContinuation<NoValue>>();
        // The token can outlive the batch; a weak pointer keeps its callback from holding on to a
        // finished bridge.
        std::weak_ptr<CloudKitOperationBridge<NoValue>> weakBridge = bridge;
        token.onCancel([weakBridge] {
            if (auto b = weakBridge.lock())
                b->cancel();
        });

        auto operation = std::make_shared<platform::FetchRecordsOperation>(batch);
        operation->configuration = policy.makeConfiguration();
        operation->perRecordProgressBlock = [progress](const platform::RecordID& id, double fraction) { progress->report(id, fraction); };
        operation->perRecordResultBlock = [progress, accumulator, bridge](const platform::RecordID& id, const platform::RecordResult& result) {
            // One failed record ends the batch, and nothing is stored for it.
            if (result.error) {
                bridge->finish(std::make_exception_ptr(CloudKitError::from(result.error)), true);
                return;
            }
            accumulator->store(result.record);
            progress->report(id, 1.0);
        };
        operation->fetchRecordsResultBlock = [bridge](std::exception_ptr error) {
            if (error)
                bridge->finish(std::make_exception_ptr(CloudKitError::from(error)), false);
            else
                bridge->finish(NoValue{}, false);
        };
        // The blocks are set before the operation is handed over, so no result can arrive without
        // a receiver.
        bridge->begin(operation, continuation, addOperation);

        try {
            co_await *continuation;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            break;
        // Reports from the blocks may still be queued, so the batch is completed directly before
        // the next one starts.
        for (const auto& id : batch)
            progress->update(id, 1.0);
        // With 250 records and a size of 100, start goes 0, 100, 200 and the loop stops there
        // because 50 are left.
        if (count - start <= size)
            break;
        start += size;
    }
    // Comes before the rethrow so that the caller hears no progress after a failure.
    progress->finish();
    if (failure)
        std::rethrow_exception(failure);
    co_return accumulator->orderedRecords(recordIDs);
}

} // namespace lumaveil
