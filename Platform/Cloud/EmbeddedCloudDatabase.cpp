#include "Platform/Cloud/EmbeddedCloudDatabase.h"

#include "Platform/Cloud/EmbeddedRecordStore.h"
#include "Platform/Cloud/RecordCoding.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>

#include <chrono>
#include <set>

namespace platform {

namespace {

using Code = CloudError::Code;
using embedded::Bound;
using embedded::StoredRow;

std::exception_ptr cloudError(Code code, QString description = {})
{
    return std::make_exception_ptr(CloudError(code, std::move(description)));
}

QString newChangeTag()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

std::exception_ptr fromStoreFailure(const SQLite::Exception& error)
{
    const int code = error.getErrorCode() & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
        CloudError busy(Code::zoneBusy);
        busy.setRetryAfterSeconds(1.0);
        busy.setUnderlyingErrorDescription(QString::fromUtf8(error.what()));
        return std::make_exception_ptr(busy);
    }
    CloudError internal(Code::internalError, QStringLiteral("The cloud store failed: %1").arg(QString::fromUtf8(error.what())));
    return std::make_exception_ptr(internal);
}

// The error an operation ends with when its work on the store throws; call it inside a catch block.
// Anything else passes on.
std::exception_ptr storeWorkFailure()
{
    try {
        throw;
    } catch (const SQLite::Exception& error) {
        return fromStoreFailure(error);
    } catch (const RecordCodingError& error) {
        return cloudError(Code::internalError, error.localizedDescription());
    } catch (const CloudError&) {
        return std::current_exception();
    } catch (const std::exception& other) {
        return cloudError(Code::internalError, QStringLiteral("The cloud store failed: %1").arg(QString::fromUtf8(other.what())));
    }
}

void finishOperation(Operation& operation, std::exception_ptr error)
{
    if (auto* fetch = dynamic_cast<FetchRecordsOperation*>(&operation)) {
        if (fetch->fetchRecordsResultBlock)
            fetch->fetchRecordsResultBlock(error);
    } else if (auto* query = dynamic_cast<QueryOperation*>(&operation)) {
        if (query->queryResultBlock)
            query->queryResultBlock(std::nullopt, error);
    } else if (auto* modify = dynamic_cast<ModifyRecordsOperation*>(&operation)) {
        if (modify->modifyRecordsResultBlock)
            modify->modifyRecordsResultBlock(error);
    }
}

std::exception_ptr partialFailure(std::map<RecordID, std::shared_ptr<CloudError>> errors)
{
    CloudError error(Code::partialFailure);
    error.setPartialErrors(std::move(errors));
    return std::make_exception_ptr(error);
}

std::shared_ptr<CloudError> asCloudError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CloudError& cloudError) {
        return std::make_shared<CloudError>(cloudError);
    } catch (const std::exception& other) {
        return std::make_shared<CloudError>(Code::internalError, QString::fromUtf8(other.what()));
    }
}

// The saves and deletions of one modify operation inside the store's transaction. Each step throws the
// record's error; the files it stored or released are collected for the commit or the rollback.
class ModifyBatch {
public:
    ModifyBatch(embedded::RecordStore& store, CloudFaultInjector& faults, const ModifyRecordsOperation& operation, QString user)
        : m_store(store)
        , m_faults(faults)
        , m_operation(operation)
        , m_user(std::move(user))
    {
        m_store.assets().beginBatch();
    }
    ~ModifyBatch() { m_store.assets().endBatch(); }
    ModifyBatch(const ModifyBatch&) = delete;
    ModifyBatch& operator=(const ModifyBatch&) = delete;

    RecordPtr save(const RecordPtr& record)
    {
        const RecordID& id = record->recordID();
        if (id.zoneID != RecordZoneID::defaultZone())
            throw CloudError(Code::zoneNotFound, QStringLiteral("The public database has only the default zone."));
        if (auto forced = m_faults.recordError(id.recordName))
            throw CloudError(*forced);
        auto existing = m_store.find(id);
        if (m_faults.takeConflict(id.recordName)
            || (existing && m_operation.savePolicy == ModifyRecordsOperation::SavePolicy::ifServerRecordUnchanged
                && record->recordChangeTag() != existing->changeTag)) {
            CloudError conflict(Code::serverRecordChanged);
            if (existing)
                conflict.setServerRecord(m_store.materialize(*existing, std::nullopt, m_user));
            throw conflict;
        }
        if (existing && existing->type != record->recordType())
            throw CloudError(Code::invalidArguments, QStringLiteral("The record exists with another type."));
        if (existing && existing->creator != m_user)
            throw CloudError(Code::permissionFailure);

        // The caller's values that this save writes.
        std::map<QString, FieldValue> written;
        QSet<QString> removed;
        const bool replaceAll = !existing || m_operation.savePolicy == ModifyRecordsOperation::SavePolicy::allKeys;
        if (replaceAll) {
            written = record->fields();
        } else {
            for (const auto& key : record->changedKeys()) {
                if (auto* value = record->value(key))
                    written.emplace(key, *value);
                else
                    removed.insert(key);
            }
        }
        embedded::StoredRow row;
        if (existing)
            row = *existing;
        else {
            row.type = record->recordType();
            row.recordID = id;
            row.created = m_now;
            row.creator = m_user;
        }
        std::map<QString, FieldValue> fields = replaceAll ? std::map<QString, FieldValue>() : row.fields;
        for (const auto& key : removed)
            fields.erase(key);
        for (const auto& [key, value] : written)
            fields[key] = m_store.assets().store(value, m_newFiles);
        if (existing) {
            const auto before = embedded::AssetFiles::namesIn(existing->fields);
            const auto after = embedded::AssetFiles::namesIn(fields);
            for (const auto& name : before)
                if (!after.contains(name))
                    m_releasedFiles.insert(name);
        }
        row.fields = std::move(fields);
        row.modified = m_now;
        row.modifier = m_user;
        row.changeTag = newChangeTag();
        row.id = m_store.writeRow(row, existing.has_value());
        return m_store.materialize(row, std::nullopt, m_user, &written);
    }

    void remove(const RecordID& id)
    {
        if (auto forced = m_faults.recordError(id.recordName))
            throw CloudError(*forced);
        auto existing = m_store.find(id);
        if (!existing)
            throw CloudError(Code::unknownItem);
        if (existing->creator != m_user)
            throw CloudError(Code::permissionFailure);
        for (const auto& name : embedded::AssetFiles::namesIn(existing->fields))
            m_releasedFiles.insert(name);
        m_store.deleteRow(existing->id);
    }

    // After a rollback: the files this batch copied in are not referred to by anything.
    void discardNewFiles() { m_store.assets().remove(m_newFiles); }
    // After the commit: the files no record refers to any more.
    void removeReleasedFiles() { m_store.assets().remove(m_releasedFiles); }

private:
    embedded::RecordStore& m_store;
    CloudFaultInjector& m_faults;
    const ModifyRecordsOperation& m_operation;
    QString m_user;
    double m_now = embedded::secondsSinceEpoch(QDateTime::currentDateTimeUtc());
    std::vector<QString> m_newFiles;
    std::set<QString> m_releasedFiles;
};

} // namespace

EmbeddedCloudDatabase::EmbeddedCloudDatabase(QString rootPath, std::function<std::optional<QString>()> currentUserRecordName)
    : m_rootPath(std::move(rootPath))
    , m_currentUser(std::move(currentUserRecordName))
{
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

EmbeddedCloudDatabase::~EmbeddedCloudDatabase()
{
    m_worker.waitForDone();
}

void EmbeddedCloudDatabase::add(std::shared_ptr<Operation> operation)
{
    auto self = std::static_pointer_cast<EmbeddedCloudDatabase>(shared_from_this());
    m_worker.start([self, operation]() mutable {
        auto database = std::move(self);
        // Nothing thrown may leave the worker thread: that would end the process.
        try {
            database->run(*operation);
        } catch (const std::exception& error) {
            tovrani::logError(QStringLiteral("A cloud operation failed unexpectedly: %1").arg(QString::fromUtf8(error.what())));
            finishOperation(*operation, cloudError(Code::internalError, QString::fromUtf8(error.what())));
        } catch (...) {
            tovrani::logError(QStringLiteral("A cloud operation failed unexpectedly"));
            finishOperation(*operation, cloudError(Code::internalError));
        }
        // The database must never end on its own worker thread (its pool would wait for itself), so the
        // last reference is let go on the main thread.
        if (QCoreApplication::instance())
            tovrani::runOnMain([database = std::move(database)]() mutable { database.reset(); });
    });
}

void EmbeddedCloudDatabase::run(Operation& operation)
{
    using namespace std::chrono;
    std::lock_guard lock(m_storeMutex);

    if (auto delay = m_faults.delay(); delay.count() > 0) {
        const auto timeout = milliseconds(
            qint64(std::min(operation.configuration.timeoutIntervalForRequest, operation.configuration.timeoutIntervalForResource) * 1000.0));
        if (!operation.waitUnlessCancelled(std::min(delay, timeout))) {
            finishOperation(operation, cloudError(Code::operationCancelled));
            return;
        }
        if (delay > timeout) {
            finishOperation(operation, std::make_exception_ptr(NetworkError(NetworkError::Code::timedOut)));
            return;
        }
    }
    if (operation.isCancelled()) {
        finishOperation(operation, cloudError(Code::operationCancelled));
        return;
    }
    if (auto forced = m_faults.takeOperationError()) {
        finishOperation(operation, std::make_exception_ptr(*forced));
        return;
    }

    try {
        if (!m_store)
            m_store = std::make_unique<embedded::RecordStore>(m_rootPath);
    } catch (...) {
        finishOperation(operation, storeWorkFailure());
        return;
    }
    const std::optional<QString> user = m_currentUser ? m_currentUser() : std::nullopt;

    if (auto* fetch = dynamic_cast<FetchRecordsOperation*>(&operation))
        runFetch(*fetch, user);
    else if (auto* query = dynamic_cast<QueryOperation*>(&operation))
        runQuery(*query, user);
    else if (auto* modify = dynamic_cast<ModifyRecordsOperation*>(&operation))
        runModify(*modify, user);
    else
        finishOperation(operation, cloudError(Code::invalidArguments));
}

void EmbeddedCloudDatabase::runFetch(FetchRecordsOperation& fetch, const std::optional<QString>& user)
{
    std::map<RecordID, std::shared_ptr<CloudError>> failures;
    try {
        for (const auto& id : fetch.recordIDs) {
            if (fetch.isCancelled()) {
                finishOperation(fetch, cloudError(Code::operationCancelled));
                return;
            }
            RecordResult result;
            std::optional<embedded::StoredRow> row;
            if (auto forced = m_faults.recordError(id.recordName)) {
                result.error = cloudError(*forced);
            } else {
                try {
                    row = m_store->find(id);
                } catch (const RecordCodingError& error) {
                    // This record alone fails; the others of the fetch are served.
                    result.error = cloudError(Code::internalError, error.localizedDescription());
                }
                if (row)
                    result.record = m_store->materialize(*row, fetch.desiredKeys, user);
                else if (!result.error)
                    result.error = cloudError(Code::unknownItem);
            }
            if (result.error)
                failures[id] = asCloudError(result.error);
            else if (fetch.perRecordProgressBlock)
                fetch.perRecordProgressBlock(id, 1.0);
            if (fetch.perRecordResultBlock)
                fetch.perRecordResultBlock(id, result);
        }
    } catch (...) {
        finishOperation(fetch, storeWorkFailure());
        return;
    }
    finishOperation(fetch, failures.empty() ? nullptr : partialFailure(std::move(failures)));
}

void EmbeddedCloudDatabase::runQuery(QueryOperation& query, const std::optional<QString>& user)
{
    std::shared_ptr<const Query> q = query.query;
    std::optional<RecordZoneID> zone = query.zoneID;
    std::optional<std::vector<std::optional<Bound>>> after;
    if (query.cursor) {
        q = query.cursor->query();
        zone = query.cursor->zoneID();
        after = embedded::decodeCursorToken(query.cursor->token());
        if (!q || !after) {
            finishOperation(query, cloudError(Code::invalidArguments, QStringLiteral("The query cursor is not valid.")));
            return;
        }
    }
    if (!q) {
        finishOperation(query, cloudError(Code::invalidArguments, QStringLiteral("The operation has no query.")));
        return;
    }
    const int pageSize = query.resultsLimit <= 0 ? maximumPageSize : std::min(query.resultsLimit, maximumPageSize);
    std::vector<StoredRow> rows;
    try {
        rows = m_store->query(*q, zone.value_or(RecordZoneID::defaultZone()), pageSize + 1, after);
    } catch (...) {
        finishOperation(query, storeWorkFailure());
        return;
    }
    const bool hasMore = int(rows.size()) > pageSize;
    if (hasMore)
        rows.pop_back();
    for (const auto& row : rows) {
        if (query.isCancelled()) {
            finishOperation(query, cloudError(Code::operationCancelled));
            return;
        }
        if (row.damaged)
            continue; // logged; the other records are served
        RecordResult result;
        if (auto forced = m_faults.recordError(row.recordID.recordName)) {
            result.error = cloudError(*forced);
        } else {
            try {
                result.record = m_store->materialize(row, query.desiredKeys, user);
            } catch (...) {
                // A copy that cannot be written (a full disk) fails this record, not the process.
                result.error = storeWorkFailure();
            }
        }
        if (query.recordMatchedBlock)
            query.recordMatchedBlock(row.recordID, result);
    }
    std::optional<QueryCursor> next;
    if (hasMore) {
        next = QueryCursor(q, zone, embedded::encodeCursorToken(rows.back().sortValues));
    }
    if (query.queryResultBlock)
        query.queryResultBlock(next, nullptr);
}

void EmbeddedCloudDatabase::runModify(ModifyRecordsOperation& modify, const std::optional<QString>& user)
{
    if (!user) {
        finishOperation(modify, cloudError(Code::notAuthenticated));
        return;
    }
    struct Outcome {
        RecordID id;
        RecordPtr saved;
        std::exception_ptr error;
    };
    std::vector<Outcome> saves;
    std::vector<Outcome> deletes;
    ModifyBatch batch(*m_store, m_faults, modify, *user);
    bool failed = false;

    try {
        m_store->begin();
    } catch (const SQLite::Exception& error) {
        finishOperation(modify, fromStoreFailure(error));
        return;
    }
    try {
        // One record's step; outside an atomic batch a savepoint undoes just that record when it fails.
        auto attempt = [&](auto&& step, Outcome& outcome) {
            if (!modify.isAtomic)
                m_store->savepoint();
            try {
                step();
                if (!modify.isAtomic)
                    m_store->releaseSavepoint();
            } catch (const SQLite::Exception& error) {
                const int code = error.getErrorCode() & 0xff;
                if (code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_FULL || code == SQLITE_IOERR)
                    throw;
                outcome.error = fromStoreFailure(error);
            } catch (...) {
                outcome.error = std::current_exception();
            }
            if (outcome.error) {
                failed = true;
                if (!modify.isAtomic)
                    m_store->rollbackSavepoint();
            }
        };
        for (const auto& record : modify.recordsToSave) {
            Outcome outcome{record->recordID(), nullptr, nullptr};
            if (!(modify.isAtomic && failed))
                attempt([&] { outcome.saved = batch.save(record); }, outcome);
            // A record whose files are stored has been sent: the progress follows the batch as it is
            // written, not only its end.
            if (!outcome.error && outcome.saved && modify.perRecordProgressBlock)
                modify.perRecordProgressBlock(record, 1.0);
            saves.push_back(std::move(outcome));
        }
        for (const auto& id : modify.recordIDsToDelete) {
            Outcome outcome{id, nullptr, nullptr};
            if (!(modify.isAtomic && failed))
                attempt([&] { batch.remove(id); }, outcome);
            deletes.push_back(std::move(outcome));
        }
        if (modify.isCancelled()) {
            m_store->rollback();
            batch.discardNewFiles();
            finishOperation(modify, cloudError(Code::operationCancelled));
            return;
        }
        if (modify.isAtomic && failed) {
            m_store->rollback();
            batch.discardNewFiles();
            for (auto* list : {&saves, &deletes})
                for (auto& outcome : *list) {
                    outcome.saved.reset();
                    if (!outcome.error)
                        outcome.error = cloudError(Code::batchRequestFailed);
                }
        } else {
            m_store->commit();
            batch.removeReleasedFiles();
        }
    } catch (const SQLite::Exception& error) {
        m_store->rollback();
        batch.discardNewFiles();
        finishOperation(modify, fromStoreFailure(error));
        return;
    }

    std::map<RecordID, std::shared_ptr<CloudError>> failures;
    for (size_t i = 0; i < saves.size(); ++i) {
        const auto& outcome = saves[i];
        if (outcome.error)
            failures[outcome.id] = asCloudError(outcome.error);
        if (modify.perRecordSaveBlock)
            modify.perRecordSaveBlock(outcome.id, RecordResult{outcome.saved, outcome.error});
    }
    for (const auto& outcome : deletes) {
        if (outcome.error)
            failures[outcome.id] = asCloudError(outcome.error);
        if (modify.perRecordDeleteBlock)
            modify.perRecordDeleteBlock(outcome.id, outcome.error);
    }
    finishOperation(modify, failures.empty() ? nullptr : partialFailure(std::move(failures)));
}

} // namespace platform
