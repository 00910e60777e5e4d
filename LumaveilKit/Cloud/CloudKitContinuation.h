/*
 * Lets a coroutine wait for a result that another thread delivers through a callback. resume and
 * await_suspend meet under one mutex: whichever comes second sees what the first left and
 * schedules the coroutine on the main thread. The result may therefore arrive before or after the
 * await.
 */
#pragma once

#include "TovraniFoundation/Concurrency/MainThread.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace lumaveil {

// The value type for work that only succeeds or fails.
struct NoValue {};

// A suspended waiter that any thread resumes once, with a value or an error; the awaiting coroutine
// continues on the main thread. Later resumes are ignored.
template <typename Value = NoValue>
class CloudKitContinuation : public std::enable_shared_from_this<CloudKitContinuation<Value>> {
public:
    void resume(Value value)
    {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(m_mutex);
            if (m_done)
                return;
            m_done = true;
            m_value = std::move(value);
            waiter = std::exchange(m_waiter, nullptr);
        }
        // Outside the lock, because the woken coroutine takes the same mutex in await_resume.
        wake(waiter);
    }
    void resume(std::exception_ptr error)
    {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(m_mutex);
            if (m_done)
                return;
            m_done = true;
            m_error = std::move(error);
            waiter = std::exchange(m_waiter, nullptr);
        }
        wake(waiter);
    }
    bool isResumed() const
    {
        std::lock_guard lock(m_mutex);
        return m_done;
    }

    struct Awaiter {
        // Keeps the continuation alive while the coroutine is suspended.
        std::shared_ptr<CloudKitContinuation> state;
        // A finished result seen on another thread still suspends, so that the coroutine moves to
        // the main thread.
        bool await_ready() const { return state->isResumed() && tovrani::isMainThread(); }
        bool await_suspend(std::coroutine_handle<> handle)
        {
            // Checking m_done and storing the handle under one lock leaves no gap in which a
            // resume would find no waiter and the coroutine would sleep forever.
            std::lock_guard lock(state->m_mutex);
            if (state->m_done) {
                // Already resumed: continue on the main thread.
                tovrani::runOnMain([handle] { handle.resume(); });
                return true;
            }
            state->m_waiter = handle;
            return true;
        }
        Value await_resume()
        {
            std::lock_guard lock(state->m_mutex);
            if (state->m_error)
                std::rethrow_exception(state->m_error);
            // The value is moved out, so a continuation is to be awaited once.
            return std::move(*state->m_value);
        }
    };
    Awaiter operator co_await() { return Awaiter{this->shared_from_this()}; }

private:
    static void wake(std::coroutine_handle<> waiter)
    {
        // Null when the result came before the await; the awaiter then finds m_done set.
        if (waiter)
            tovrani::runOnMain([waiter] { waiter.resume(); });
    }

    mutable std::mutex m_mutex;
    bool m_done = false;
    std::optional<Value> m_value;
    std::exception_ptr m_error;
    // Room for a single waiter; a second one would replace the first.
    std::coroutine_handle<> m_waiter;
};

} // namespace lumaveil
