/*
 * Turns callback-based database operations into coroutines that can be awaited. Each request
 * builds an operation, gives it blocks that gather per-record outcomes under a mutex, and hands it
 * to add(). The operation's final block then settles a one-time delivery with a value or an error,
 * and the awaiter resumes the coroutine through the event loop of the thread that awaited. That
 * thread therefore needs a running event loop, or the request does not come back. Fetching a
 * single record goes through the batch fetch, and both query forms share one helper.
 */
#include "Platform/Cloud/CloudDatabase.h"

#include "Platform/Cloud/CloudError.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>

#include <coroutine>
#include <mutex>

namespace platform {

namespace {

// A value delivered once from any thread and awaited as a QFuture on the caller's thread.
template <typename T>
class Delivery {
public:
    Delivery() { m_promise.start(); }
    QFuture<T> future() { return m_promise.future(); }
    // The first outcome wins: after a value has been delivered, a later deliver() or fail() is
    // dropped. The lock makes testing and setting the flag one step, so two threads cannot both
    // settle the promise.
    void deliver(T value)
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_done = true;
        m_promise.addResult(std::move(value));
        m_promise.finish();
    }
    void fail(std::exception_ptr error)
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_done = true;
        // The error is stored in the future and thrown again on the awaiting side when the result
        // is read.
        m_promise.setException(error);
        m_promise.finish();
    }

private:
    std::mutex m_mutex;
    bool m_done = false;
    QPromise<T> m_promise;
};

// Resumes the awaiting coroutine on its own thread's event loop once the delivery is there, never inside the
// call that started the operation: a fast service must not finish the request before its caller has
// returned (callers set their state after starting a request, and listen for its end after that). Awaited
// by name: GCC 12 mishandles the lifetime of temporary aggregates in co_await.
template <typename T>
struct DeliveryAwaiter {
    // Shares its state with the promise, so an outcome that arrives before the await is kept.
    QFuture<T> future;

    // Suspends even when the result is already there, so that every resumption goes through the
    // event loop.
    bool await_ready() const noexcept { return false; }
    // Runs on the awaiting thread. The watcher is created here and so belongs to this thread,
    // which is where its signal arrives, whichever thread delivered.
    void await_suspend(std::coroutine_handle<> handle)
    {
        // A watcher posts its signals as events, even for a future that has already finished.
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, handle] {
            // Deferred, because the watcher is still emitting the signal that runs this lambda. It
            // comes before resume(), which may run the coroutine to its end and destroy the
            // awaiter; the lambda uses only its own copies.
            watcher->deleteLater();
            handle.resume();
        });
        // Set after connecting, so the finished signal cannot be missed.
        watcher->setFuture(future);
    }
    // Rethrows a failed delivery's error.
    T await_resume() { return future.result(); }
};

template <typename T>
DeliveryAwaiter<T> awaitDelivery(Delivery<T>& delivery)
{
    return DeliveryAwaiter<T>{delivery.future()};
}

// The quality of service is set on the operation itself as well as inside its configuration.
void applyConfiguration(Operation& operation, const OperationConfiguration& configuration)
{
    operation.configuration = configuration;
    operation.qualityOfService = configuration.qualityOfService;
}

} // namespace

tovrani::Task<RecordPtr> CloudDatabase::record(RecordID id, OperationConfiguration configuration)
{
    // No braced lists in coroutine bodies: g++ 12 miscompiles their backing arrays.
    std::vector<RecordID> ids(1, id);
    // No desired keys are passed, so the fetch is not narrowed to certain fields.
    auto results = co_await records(std::move(ids), std::nullopt, configuration);
    auto it = results.find(id);
    // An identifier the service said nothing about counts as an unknown item.
    if (it == results.end())
        throw CloudError(CloudError::Code::unknownItem);
    // A record's own failure comes back as an entry in the map, not as an exception from
    // records(), so it has to be thrown here.
    if (it->second.error)
        std::rethrow_exception(it->second.error);
    co_return it->second.record;
}

tovrani::Task<std::map<RecordID, RecordResult>> CloudDatabase::records(
    std::vector<RecordID> ids, std::optional<QStringList> desiredKeys, OperationConfiguration configuration)
{
    using Results = std::map<RecordID, RecordResult>;
    // Shared between this coroutine and the operation's blocks, which may run on another thread
    // and may outlive the coroutine's frame.
    auto delivery = std::make_shared<Delivery<Results>>();
    auto collected = std::make_shared<std::pair<std::mutex, Results>>();
    auto operation = std::make_shared<FetchRecordsOperation>(std::move(ids));
    operation->desiredKeys = std::move(desiredKeys);
    applyConfiguration(*operation, configuration);
    operation->perRecordResultBlock = [collected](const RecordID& id, const RecordResult& result) {
        std::lock_guard lock(collected->first);
        // Keyed by identifier, so a second report for the same record replaces the first.
        collected->second[id] = result;
    };
    operation->fetchRecordsResultBlock = [collected, delivery](std::exception_ptr error) {
        if (error) {
            // A partial failure still delivers the per-record results.
            try {
                std::rethrow_exception(error);
            } catch (const CloudError& cloudError) {
                // Any other error fails the whole request. With a partial failure, two records and
                // one error reported give the caller a map of three entries and no exception.
                if (cloudError.code() != CloudError::Code::partialFailure) {
                    delivery->fail(error);
                    return;
                }
            } catch (...) {
                delivery->fail(error);
                return;
            }
        }
        // The results are copied out under the lock, since per-record blocks may run on other
        // threads.
        std::lock_guard lock(collected->first);
        delivery->deliver(collected->second);
    };
    auto awaiter = awaitDelivery(*delivery);
    add(operation);
    co_return co_await awaiter;
}

namespace {

// The database is used only up to add(), before the coroutine suspends.
tovrani::Task<QueryResult> runQuery(CloudDatabase& database, std::shared_ptr<QueryOperation> operation)
{
    auto delivery = std::make_shared<Delivery<QueryResult>>();
    auto collected = std::make_shared<std::pair<std::mutex, QueryResult>>();
    operation->recordMatchedBlock = [collected](const RecordID& id, const RecordResult& result) {
        std::lock_guard lock(collected->first);
        // Kept in the order of arrival, and repeated identifiers are not merged.
        collected->second.matchResults.emplace_back(id, result);
    };
    operation->queryResultBlock = [collected, delivery](const std::optional<QueryCursor>& cursor, std::exception_ptr error) {
        if (error) {
            // Unlike the fetch by identifiers, any error here drops the matches gathered so far, a
            // partial failure included.
            delivery->fail(error);
            return;
        }
        std::lock_guard lock(collected->first);
        // Passed on as received; a caller can give it to the cursor overload to continue the
        // query.
        collected->second.cursor = cursor;
        delivery->deliver(collected->second);
    };
    auto awaiter = awaitDelivery(*delivery);
    database.add(operation);
    co_return co_await awaiter;
}

} // namespace

// Parameters are taken by value because a coroutine keeps its own copies across suspension, while
// a reference could dangle.
tovrani::Task<QueryResult> CloudDatabase::records(
    Query query, std::optional<RecordZoneID> zoneID, std::optional<QStringList> desiredKeys, int resultsLimit, OperationConfiguration configuration)
{
    auto operation = std::make_shared<QueryOperation>(std::move(query));
    operation->zoneID = std::move(zoneID);
    operation->desiredKeys = std::move(desiredKeys);
    operation->resultsLimit = resultsLimit;
    applyConfiguration(*operation, configuration);
    co_return co_await runQuery(*this, operation);
}

// Takes no zone and leaves the new operation's zone as constructed.
tovrani::Task<QueryResult> CloudDatabase::records(
    QueryCursor cursor, std::optional<QStringList> desiredKeys, int resultsLimit, OperationConfiguration configuration)
{
    auto operation = std::make_shared<QueryOperation>(std::move(cursor));
    operation->desiredKeys = std::move(desiredKeys);
    operation->resultsLimit = resultsLimit;
    applyConfiguration(*operation, configuration);
    co_return co_await runQuery(*this, operation);
}

tovrani::Task<RecordPtr> CloudDatabase::save(RecordPtr record, OperationConfiguration configuration)
{
    auto delivery = std::make_shared<Delivery<RecordPtr>>();
    auto saved = std::make_shared<std::pair<std::mutex, RecordResult>>();
    auto operation = std::make_shared<ModifyRecordsOperation>();
    operation->recordsToSave.push_back(record);
    applyConfiguration(*operation, configuration);
    operation->perRecordSaveBlock = [saved](const RecordID&, const RecordResult& result) {
        std::lock_guard lock(saved->first);
        saved->second = result;
    };
    // An operation that ends with neither an error nor a saved record is reported as an internal
    // error, so the caller does not receive a null record.
    operation->modifyRecordsResultBlock = [saved, delivery](std::exception_ptr error) {
        std::lock_guard lock(saved->first);
        // The record's own error says more than the batch's partial failure.
        if (saved->second.error)
            delivery->fail(saved->second.error);
        else if (error)
            delivery->fail(error);
        else if (saved->second.record)
            delivery->deliver(saved->second.record);
        else
            delivery->fail(std::make_exception_ptr(CloudError(CloudError::Code::internalError)));
    };
    auto awaiter = awaitDelivery(*delivery);
    add(operation);
    co_return co_await awaiter;
}

tovrani::Task<RecordID> CloudDatabase::deleteRecord(RecordID id, OperationConfiguration configuration)
{
    auto delivery = std::make_shared<Delivery<RecordID>>();
    // A null pointer means that no error was reported for this record.
    auto deleted = std::make_shared<std::pair<std::mutex, std::exception_ptr>>();
    auto operation = std::make_shared<ModifyRecordsOperation>();
    operation->recordIDsToDelete.push_back(id);
    applyConfiguration(*operation, configuration);
    operation->perRecordDeleteBlock = [deleted](const RecordID&, std::exception_ptr error) {
        std::lock_guard lock(deleted->first);
        deleted->second = error;
    };
    operation->modifyRecordsResultBlock = [deleted, delivery, id](std::exception_ptr error) {
        std::lock_guard lock(deleted->first);
        // The record's own error goes before the batch's. With neither, the identifier asked for
        // is returned, even if no per-record report came, whereas save() needs a record to
        // succeed.
        if (deleted->second)
            delivery->fail(deleted->second);
        else if (error)
            delivery->fail(error);
        else
            delivery->deliver(id);
    };
    auto awaiter = awaitDelivery(*delivery);
    add(operation);
    co_return co_await awaiter;
}

} // namespace platform
