#pragma once

#include "TovraniFoundation/Concurrency/Task.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace tovrani {

namespace detail {

template <typename R>
struct WorkBox {
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    std::exception_ptr failure;
};

// Whether the application still takes events from threads nobody waits for: closed, under the lock, as
// the application goes away, so a late thread never posts to a destroyed application.
struct UnwaitedGate {
    std::mutex mutex;
    QCoreApplication* open = nullptr;

    static UnwaitedGate& shared()
    {
        static auto* gate = new UnwaitedGate;
        return *gate;
    }
    // On the main thread.
    void openFor(QCoreApplication* app)
    {
        const std::lock_guard lock(mutex);
        if (open == app)
            return;
        open = app;
        qAddPostRoutine([] {
            UnwaitedGate& gate = shared();
            const std::lock_guard lock(gate.mutex);
            gate.open = nullptr;
        });
    }
    template <typename F>
    void post(F action)
    {
        const std::lock_guard lock(mutex);
        if (open && !QCoreApplication::closingDown())
            QMetaObject::invokeMethod(open, std::move(action), Qt::QueuedConnection);
    }
};

// Runs `work` on the thread pool (or, `unwaited`, on a thread of its own that the application's exit
// does not wait for) and resumes the awaiting coroutine on the main thread exactly once: when
// the work is done or, with a time-out, when that passes first (then the await yields true).
template <typename F, typename R>
struct WorkAwaiter {
    std::shared_ptr<WorkBox<R>> box;
    F work;
    std::optional<std::chrono::milliseconds> timeout;
    bool unwaited = false;
    struct State {
        std::atomic<bool> fired{false};
        bool timedOut = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resume = [handle, state = state](bool late) {
            if (state->fired.exchange(true))
                return;
            state->timedOut = late;
            handle.resume();
        };
        if (timeout)
            QTimer::singleShot(*timeout, QCoreApplication::instance(), [resume] { resume(true); });
        auto job = [box = box, work = std::optional<F>(std::move(work)), resume, unwaited = unwaited]() mutable {
            try {
                if constexpr (std::is_void_v<R>)
                    (*work)();
                else
                    box->value = (*work)();
            } catch (...) {
                box->failure = std::current_exception();
            }
            // What the work captured goes before the awaiting coroutine resumes, not at some later
            // moment on this thread.
            work.reset();
            // Work that outlives the application has no one left to resume.
            if (unwaited)
                UnwaitedGate::shared().post([resume] { resume(false); });
            else if (auto* app = QCoreApplication::instance(); app && !QCoreApplication::closingDown())
                QMetaObject::invokeMethod(
                    app, [resume] { resume(false); }, Qt::QueuedConnection);
        };
        if (unwaited) {
            UnwaitedGate::shared().openFor(QCoreApplication::instance());
            std::thread(std::move(job)).detach();
        } else {
            QThreadPool::globalInstance()->start(std::move(job));
        }
    }
    bool await_resume() const { return state->timedOut; }
};

} // namespace detail

// Runs blocking work on the global thread pool and resumes the awaiting coroutine on the main thread with
// the result; whatever the work throws is rethrown there. This is the one way work leaves the main thread:
// nothing thrown on a pool thread may escape it (that ends the process).
template <typename F, typename R = std::invoke_result_t<F>>
Task<R> offMain(F work)
{
    auto box = std::make_shared<detail::WorkBox<R>>();
    // A named awaiter: GCC 12 mishandles the lifetime of temporary aggregates in co_await.
    detail::WorkAwaiter<F, R> awaiter{box, std::move(work), std::nullopt};
    co_await awaiter;
    if (box->failure)
        std::rethrow_exception(box->failure);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*box->value);
}

// As offMain, on a thread of its own that quitting never waits for: for work that may block on what
// the user chose (a file that never answers). Awaited only on the main thread.
template <typename F, typename R = std::invoke_result_t<F>>
Task<R> offMainUnwaited(F work)
{
    auto box = std::make_shared<detail::WorkBox<R>>();
    detail::WorkAwaiter<F, R> awaiter{box, std::move(work), std::nullopt, true};
    co_await awaiter;
    if (box->failure)
        std::rethrow_exception(box->failure);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*box->value);
}

// As offMain, but stops waiting after `timeout` and returns nothing; the work then finishes unobserved.
template <typename F, typename R = std::invoke_result_t<F>>
requires(!std::is_void_v<R>) Task<std::optional<R>> offMainWithin(std::chrono::milliseconds timeout, F work)
{
    auto box = std::make_shared<detail::WorkBox<R>>();
    detail::WorkAwaiter<F, R> awaiter{box, std::move(work), timeout};
    const bool timedOut = co_await awaiter;
    if (timedOut)
        co_return std::nullopt;
    if (box->failure)
        std::rethrow_exception(box->failure);
    co_return std::move(box->value);
}

} // namespace tovrani
