#pragma once

// A database of the cloud record service. A backend implements add(); the convenience calls are built
// on the operations, so every backend offers them alike. Calls resume on the awaiting thread.

#include "Platform/Cloud/CloudOperations.h"

#include "TovraniFoundation/Concurrency/Task.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

struct QueryResult {
    std::vector<std::pair<RecordID, RecordResult>> matchResults;
    std::optional<QueryCursor> cursor;
};

class CloudDatabase : public std::enable_shared_from_this<CloudDatabase> {
public:
    virtual ~CloudDatabase() = default;

    // Runs the operation; its blocks are called from the backend's threads.
    virtual void add(std::shared_ptr<Operation> operation) = 0;

    // One record; unknownItem when there is none.
    tovrani::Task<RecordPtr> record(RecordID id, OperationConfiguration configuration = {});
    // One result per requested identifier (a record or its error).
    tovrani::Task<std::map<RecordID, RecordResult>> records(
        std::vector<RecordID> ids, std::optional<QStringList> desiredKeys = {}, OperationConfiguration configuration = {});
    tovrani::Task<QueryResult> records(Query query, std::optional<RecordZoneID> zoneID = {}, std::optional<QStringList> desiredKeys = {},
        int resultsLimit = QueryOperation::maximumResults, OperationConfiguration configuration = {});
    tovrani::Task<QueryResult> records(QueryCursor cursor, std::optional<QStringList> desiredKeys = {},
        int resultsLimit = QueryOperation::maximumResults, OperationConfiguration configuration = {});
    // Saves under the ifServerRecordUnchanged policy; returns the record as the service now holds it.
    tovrani::Task<RecordPtr> save(RecordPtr record, OperationConfiguration configuration = {});
    tovrani::Task<RecordID> deleteRecord(RecordID id, OperationConfiguration configuration = {});
};

} // namespace platform
