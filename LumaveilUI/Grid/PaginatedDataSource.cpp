/*
 * Runs page fetches as coroutines that take turns on one gate. A caller that needs the first page
 * parks its handle until finishInitial() sets m_initialDone and resumes it; only then does it
 * queue for the gate. The subclass's fetches report back through appendItems() and
 * setHasMoreData(), and whatever they throw is swallowed here.
 */
#include "LumaveilUI/Grid/PaginatedDataSource.h"

#include "TovraniFoundation/Concurrency/AsyncGate.h"

#include <coroutine>
#include <vector>

namespace lumaveil {

struct PaginatedDataSource::Queue {
    tovrani::AsyncGate gate;
    std::vector<std::coroutine_handle<>> initialWaiters;
};

// Awaiter for the end of the first load: it does not suspend once m_initialDone is set, otherwise
// it parks the handle for finishInitial().
struct PaginatedDataSource::InitialWait {
    PaginatedDataSource* source;
    bool await_ready() const { return source->m_initialDone; }
    void await_suspend(std::coroutine_handle<> handle) { source->m_queue->initialWaiters.push_back(handle); }
    void await_resume() const {}
};

PaginatedDataSource::PaginatedDataSource(QObject* parent) : QObject(parent), m_queue(std::make_unique<Queue>()) {}

// Waiters still parked are never resumed into a destroyed source; their tasks own their frames.
PaginatedDataSource::~PaginatedDataSource() = default;

void PaginatedDataSource::beginLoading()
{
    // Only the change from 0 to 1 is signalled here, and from 1 to 0 in endLoading(), so nested
    // loads do not make the busy state flicker.
    if (m_loading++ == 0)
        Q_EMIT loadingChanged();
}

void PaginatedDataSource::endLoading()
{
    if (--m_loading == 0)
        Q_EMIT loadingChanged();
}

void PaginatedDataSource::appendItems(const QVariantList& items)
{
    if (items.isEmpty())
        return;
    m_items.append(items);
    Q_EMIT itemsChanged();
}

void PaginatedDataSource::setHasMoreData(bool more)
{
    if (more == m_hasMoreData)
        return;
    m_hasMoreData = more;
    Q_EMIT hasMoreDataChanged();
}

void PaginatedDataSource::finishInitial()
{
    // The flag is set before anyone resumes, so code run by a waiter already sees the load as
    // done.
    m_initialDone = true;
    // resume() runs the waiter at once and it may park again, so the list is emptied first and the
    // loop walks a local copy.
    auto waiters = std::move(m_queue->initialWaiters);
    m_queue->initialWaiters.clear();
    for (std::coroutine_handle<> handle : waiters)
        handle.resume();
}

tovrani::Task<> PaginatedDataSource::loadInitialData()
{
    if (m_initialStarted) {
        InitialWait wait{this};
        co_await wait;
        co_return;
    }
    m_initialStarted = true;
    auto lease = co_await m_queue->gate.acquire();
    beginLoading();
    try {
        co_await fetchFirstPage();
    } catch (...) {
    }
    // Reached after a failed fetch too, so the busy count drops and the waiters still wake.
    endLoading();
    lease.release();
    finishInitial();
}

tovrani::Task<> PaginatedDataSource::loadMore()
{
    if (!m_initialDone) {
        InitialWait wait{this};
        co_await wait;
    }
    // Sampled before queueing at the gate. If a load is running with m_moreCompleted at 3, this
    // call remembers 3, finds 4 once it gets the gate, and returns without fetching.
    const bool joining = m_moreRunning;
    const std::uint64_t seen = m_moreCompleted;
    auto lease = co_await m_queue->gate.acquire();
    if (joining && m_moreCompleted != seen)
        co_return;
    // Tested only under the gate, because the load ahead may just have reached the end.
    if (!m_hasMoreData)
        co_return;
    m_moreRunning = true;
    beginLoading();
    try {
        co_await fetchNextPage();
    } catch (...) {
    }
    endLoading();
    m_moreRunning = false;
    ++m_moreCompleted;
}

tovrani::Task<> PaginatedDataSource::refresh()
{
    auto lease = co_await m_queue->gate.acquire();
    m_items.clear();
    Q_EMIT itemsChanged();
    resetPaging();
    setHasMoreData(true);
    // Marking the first load as started but not done makes callers arriving during the refresh
    // wait for its page.
    m_initialStarted = true;
    m_initialDone = false;
    beginLoading();
    try {
        co_await fetchFirstPage();
    } catch (...) {
    }
    endLoading();
    lease.release();
    finishInitial();
}

void PaginatedDataSource::startInitialLoad()
{
    tovrani::spawn(loadInitialData(), QStringLiteral("Initial page load"));
}

void PaginatedDataSource::startLoadMore()
{
    tovrani::spawn(loadMore(), QStringLiteral("Next page load"));
}

void PaginatedDataSource::startRefresh()
{
    tovrani::spawn(refresh(), QStringLiteral("Refresh"));
}

} // namespace lumaveil
