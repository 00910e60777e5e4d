#pragma once

#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"

#include "Platform/Cloud/CloudOperations.h"

#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace lumaveil {

// The overall progress of one batched fetch, reported on the main thread only when it grows.
class CloudKitFetchProgress : public std::enable_shared_from_this<CloudKitFetchProgress> {
public:
    CloudKitFetchProgress(const std::vector<platform::RecordID>& recordIDs, std::function<void(double)> onProgress);

    // Main thread: clamps to 0…1, keeps the larger value and reports the mean when it grew.
    void update(const platform::RecordID& recordID, double fraction);
    // Any thread: schedules update() on the main thread.
    void report(const platform::RecordID& recordID, double fraction);
    void finish() { m_isFinished = true; }
    bool isFinished() const { return m_isFinished; }

private:
    std::map<platform::RecordID, double> m_fractions;
    std::function<void(double)> m_onProgress;
    bool m_isFinished = false;
};

// Fetches records by identifier in sequential batches of `batchSize` (at least 1) and returns them in
// the order of `recordIDs`. Any failing record ends the fetch with its CloudKitError; cancelling
// `token` ends it with CloudKitError cancelled during a batch, or CancellationError between batches.
tovrani::Task<std::vector<platform::RecordPtr>> fetchRecords(std::vector<platform::RecordID> recordIDs, int batchSize, CloudKitRequestPolicy policy,
    std::function<void(double)> onProgress, std::function<void(std::shared_ptr<platform::Operation>)> addOperation,
    tovrani::CancellationToken token = {});

} // namespace lumaveil
