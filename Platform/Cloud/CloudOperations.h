#pragma once

// Operations of the cloud record service. A backend runs an operation it is given (CloudDatabase::add)
// and calls its blocks from its own threads: per-record blocks first, the final block exactly once last.
// Blocks may run concurrently with the caller; callers guard their own state.

#include "Platform/Cloud/CloudQuery.h"
#include "Platform/Cloud/CloudRecord.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

enum class QualityOfService { userInteractive, userInitiated, utility, background, standard };

// Time-outs of one call or operation, in seconds.
struct OperationConfiguration {
    double timeoutIntervalForRequest = 60;
    double timeoutIntervalForResource = 7 * 24 * 3600;
    std::optional<QualityOfService> qualityOfService;
};

// A per-record outcome: a record, or the error that stopped it.
struct RecordResult {
    RecordPtr record;
    std::exception_ptr error;
    bool isSuccess() const { return !error; }
};

class Operation {
public:
    virtual ~Operation() = default;

    OperationConfiguration configuration;
    std::optional<QualityOfService> qualityOfService;

    // Asks the backend to stop; the final block then reports operationCancelled unless it already ran.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // For backends: waits up to `duration`; false when the operation was cancelled meanwhile.
    bool waitUnlessCancelled(std::chrono::milliseconds duration);

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

class FetchRecordsOperation : public Operation {
public:
    explicit FetchRecordsOperation(std::vector<RecordID> ids = {}) : recordIDs(std::move(ids)) {}

    std::vector<RecordID> recordIDs;
    std::optional<QStringList> desiredKeys; // absent: every field

    std::function<void(const RecordID&, double)> perRecordProgressBlock;
    std::function<void(const RecordID&, const RecordResult&)> perRecordResultBlock;
    // Null on success; partialFailure when some records failed.
    std::function<void(std::exception_ptr)> fetchRecordsResultBlock;
};

class QueryOperation : public Operation {
public:
    // The largest page the backend allows.
    static constexpr int maximumResults = 0;

    explicit QueryOperation(Query q) : query(std::make_shared<const Query>(std::move(q))) {}
    explicit QueryOperation(QueryCursor c) : cursor(std::move(c)) {}

    std::shared_ptr<const Query> query;
    std::optional<QueryCursor> cursor;
    std::optional<RecordZoneID> zoneID; // absent: the default zone
    std::optional<QStringList> desiredKeys;
    int resultsLimit = maximumResults;

    std::function<void(const RecordID&, const RecordResult&)> recordMatchedBlock;
    // The cursor of the next page (absent when the results are complete), or the failure.
    std::function<void(const std::optional<QueryCursor>&, std::exception_ptr)> queryResultBlock;
};

class ModifyRecordsOperation : public Operation {
public:
    enum class SavePolicy {
        ifServerRecordUnchanged, // a changed server record fails with serverRecordChanged
        changedKeys,             // writes the changed keys over the server record
        allKeys,                 // replaces the server record
    };

    std::vector<RecordPtr> recordsToSave;
    std::vector<RecordID> recordIDsToDelete;
    SavePolicy savePolicy = SavePolicy::ifServerRecordUnchanged;
    // All or nothing: one failing record fails the whole operation and the others with batchRequestFailed.
    bool isAtomic = true;

    // Called as each record to save has been sent (its files stored), on the database's thread and
    // before the operation ends: it must not call back into the database.
    std::function<void(const RecordPtr&, double)> perRecordProgressBlock;
    std::function<void(const RecordID&, const RecordResult&)> perRecordSaveBlock;
    std::function<void(const RecordID&, std::exception_ptr)> perRecordDeleteBlock;
    std::function<void(std::exception_ptr)> modifyRecordsResultBlock;
};

} // namespace platform
