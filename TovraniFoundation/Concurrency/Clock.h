#pragma once

#include "TovraniFoundation/Concurrency/CancellationToken.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace tovrani {

using Milliseconds = std::chrono::milliseconds;

// A scheduled action. Copies share the action; cancelling any copy stops it if it has not run yet.
class TimerHandle {
public:
    TimerHandle() = default;
    void cancel() const;
    bool isActive() const;

private:
    friend class Clock;
    explicit TimerHandle(std::shared_ptr<std::atomic<bool>> active) : m_active(std::move(active)) {}
    std::shared_ptr<std::atomic<bool>> m_active;
};

// Time and timers, injectable so that debounces, timeouts and sleeps run on fake time in tests.
// Services take a Clock& and default to Clock::system().
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic time since an arbitrary start.
    virtual Milliseconds now() const = 0;
    // Wall-clock time.
    virtual QDateTime currentDateTime() const = 0;
    // Runs `action` once after `delay`. The system clock runs it on the main thread; a fake clock runs it
    // inside advance().
    TimerHandle schedule(Milliseconds delay, std::function<void()> action);

    // The process-wide real clock (Qt timers on the main thread).
    static Clock& system();

protected:
    virtual void scheduleGuarded(Milliseconds delay, std::function<void()> guardedAction) = 0;
};

// Manual time: nothing happens until advance() moves time forward and runs what fell due, in deadline
// order (actions scheduled while advancing run too when their deadline is reached).
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));

    Milliseconds now() const override;
    QDateTime currentDateTime() const override;
    void advance(Milliseconds delta);
    void setDateTime(const QDateTime& wallClock);
    // Number of actions scheduled and not yet run (cancelled ones included until their deadline).
    size_t pendingCount() const;

protected:
    void scheduleGuarded(Milliseconds delay, std::function<void()> guardedAction) override;

private:
    mutable std::mutex m_mutex;
    Milliseconds m_now{0};
    QDateTime m_start;
    std::multimap<Milliseconds, std::function<void()>> m_queue;
};

// `co_await sleep(clock, 250ms, token)`: resumes after the delay; throws CancellationError when the token
// is cancelled first (at once, without waiting for the delay). Resumes on the main thread.
QCoro::Task<void> sleep(Clock& clock, Milliseconds delay, CancellationToken token = {});

// Runs `action` once, `delay` after the last trigger(): each trigger within the delay restarts it.
class Debouncer {
public:
    Debouncer(Milliseconds delay, std::function<void()> action, Clock& clock = Clock::system());
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void trigger();
    void cancel();
    bool isPending() const;

private:
    Milliseconds m_delay;
    std::function<void()> m_action;
    Clock& m_clock;
    TimerHandle m_pending;
};

} // namespace tovrani
