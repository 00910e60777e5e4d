/*
 * Runs delayed actions on either real Qt timers or a manually advanced queue, and builds a
 * cancellable sleep and a debouncer on top. Each scheduled action is wrapped with a shared active
 * flag, so cancelling clears the flag while the timer or queue entry stays until its deadline and
 * then does nothing.
 */
#include "TovraniFoundation/Concurrency/Clock.h"

#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Error.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace tovrani {

void TimerHandle::cancel() const
{
    if (m_active)
        m_active->store(false);
}

bool TimerHandle::isActive() const
{
    return m_active && m_active->load();
}

TimerHandle Clock::schedule(Milliseconds delay, std::function<void()> action)
{
    auto active = std::make_shared<std::atomic<bool>>(true);
    scheduleGuarded(delay, [active, action = std::move(action)] {
        // The exchange claims the action and clears the flag before it runs, so isActive() is
        // already false inside the action.
        if (active->exchange(false))
            action();
    });
    return TimerHandle(active);
}

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    Milliseconds now() const override { return Milliseconds(m_elapsed.elapsed()); }
    QDateTime currentDateTime() const override { return QDateTime::currentDateTimeUtc(); }

protected:
    void scheduleGuarded(Milliseconds delay, std::function<void()> guardedAction) override
    {
        auto start = [delay, guardedAction = std::move(guardedAction)] { startTimer(delay, guardedAction); };
        // From another thread the delay counts from when the main loop handles the queued start,
        // not from the call.
        if (isMainThread())
            start();
        else
            runOnMain(std::move(start));
    }

private:
    // A Qt timer holds at most INT_MAX ms (about 24.8 days); a longer delay waits in steps.
    static void startTimer(Milliseconds delay, std::function<void()> action)
    {
        constexpr Milliseconds longest(std::numeric_limits<int>::max());
        // A 30-day delay is 2,592,000,000 ms: it first waits 2,147,483,647 ms, then the remaining
        // 444,516,353 ms.
        if (delay > longest) {
            QTimer::singleShot(
                longest, Qt::PreciseTimer, QCoreApplication::instance(), [rest = delay - longest, action] { startTimer(rest, action); });
            return;
        }
        QTimer::singleShot(std::max(delay, Milliseconds(0)), Qt::PreciseTimer, QCoreApplication::instance(), action);
    }

    QElapsedTimer m_elapsed;
};

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) {}

Milliseconds FakeClock::now() const
{
    std::lock_guard guard(m_mutex);
    return m_now;
}

QDateTime FakeClock::currentDateTime() const
{
    std::lock_guard guard(m_mutex);
    return m_start.addMSecs(m_now.count());
}

void FakeClock::setDateTime(const QDateTime& wallClock)
{
    std::lock_guard guard(m_mutex);
    // Shifts the start back by the time already elapsed, so currentDateTime() gives exactly
    // wallClock now and moves on from there; the pending deadlines are unaffected.
    m_start = wallClock.addMSecs(-m_now.count());
}

size_t FakeClock::pendingCount() const
{
    std::lock_guard guard(m_mutex);
    return m_queue.size();
}

void FakeClock::scheduleGuarded(Milliseconds delay, std::function<void()> guardedAction)
{
    std::lock_guard guard(m_mutex);
    // A negative delay counts as due now. Entries with equal deadlines keep the order in which
    // they were scheduled.
    m_queue.emplace(m_now + std::max(delay, Milliseconds(0)), std::move(guardedAction));
}

void FakeClock::advance(Milliseconds delta)
{
    Milliseconds target;
    {
        std::lock_guard guard(m_mutex);
        target = m_now + delta;
    }
    for (;;) {
        std::function<void()> action;
        {
            std::lock_guard guard(m_mutex);
            auto first = m_queue.begin();
            if (first == m_queue.end() || first->first > target)
                break;
            // Time stops at each deadline, so an action sees its own due time. With advance(100)
            // from 0, an action due at 30 that schedules another 50 ms later puts it at 80, and it
            // runs in this same call.
            m_now = first->first;
            action = std::move(first->second);
            m_queue.erase(first);
        }
        // Runs without the lock, because the action may call now() or schedule(), which take the
        // same mutex.
        action();
    }
    std::lock_guard guard(m_mutex);
    m_now = target;
}

namespace {

// Awaiter that resumes once, either when the timer fires or when the token is cancelled.
struct SleepAwaiter {
    Clock& clock;
    Milliseconds delay;
    CancellationToken token;
    // Shared by the timer and cancel callbacks, which may outlive this awaiter; the first to set
    // it resumes the coroutine.
    std::shared_ptr<std::atomic<bool>> resumed = std::make_shared<std::atomic<bool>>(false);

    bool await_ready() const { return token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto once = resumed;
        TimerHandle timer = clock.schedule(delay, [once, handle] {
            if (!once->exchange(true))
                handle.resume();
        });
        // If the token was cancelled since await_ready(), this handler runs at once, and the
        // resume still goes through the event loop.
        token.onCancel([once, handle, timer] {
            timer.cancel();
            if (!once->exchange(true))
                runOnMain([handle] { handle.resume(); });
        });
    }
    // Both paths end here, and the token's state decides whether the sleep throws.
    void await_resume() const { token.throwIfCancelled(); }
};

} // namespace

QCoro::Task<void> sleep(Clock& clock, Milliseconds delay, CancellationToken token)
{
    // A named awaiter: GCC 12 destroys temporaries of a co_await expression after the frame on resume.
    SleepAwaiter awaiter{clock, delay, std::move(token)};
    co_await awaiter;
}

Debouncer::Debouncer(Milliseconds delay, std::function<void()> action, Clock& clock) : m_delay(delay), m_action(std::move(action)), m_clock(clock) {}

Debouncer::~Debouncer()
{
    // The scheduled action captures this, so it must not fire after destruction.
    m_pending.cancel();
}

void Debouncer::trigger()
{
    // With a delay of 300 ms, triggers at 0 and 200 run the action once, at 500.
    m_pending.cancel();
    m_pending = m_clock.schedule(m_delay, [this] { m_action(); });
}

void Debouncer::cancel()
{
    m_pending.cancel();
}

bool Debouncer::isPending() const
{
    return m_pending.isActive();
}

} // namespace tovrani
