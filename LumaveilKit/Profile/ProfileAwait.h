/*
 * Keeps one value or one error and resumes the coroutines that await it; the first resolve() or
 * fail() wins, and a later await gets the stored result without suspending.
 */
#pragma once
// A one-time outcome that any number of main-thread coroutines wait for.
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace lumaveil::profiledetail {

// The value of an outcome that only signals completion, since an optional cannot hold void.
struct Done {};

template <typename T>
class SharedOutcome : public std::enable_shared_from_this<SharedOutcome<T>> {
public:
    bool isDone() const { return m_done; }
    void resolve(T value)
    {
        if (m_done)
            return;
        m_done = true;
        m_value = std::move(value);
        wakeAll();
    }
    void fail(std::exception_ptr error)
    {
        if (m_done)
            return;
        m_done = true;
        m_error = std::move(error);
        wakeAll();
    }

    struct Awaiter {
        // Owning the outcome keeps it alive until the waiter has read the result, even if its
        // producer has let go.
        std::shared_ptr<SharedOutcome> state;
        bool await_ready() const { return state->m_done; }
        void await_suspend(std::coroutine_handle<> handle) { state->m_waiters.push_back(handle); }
        T await_resume()
        {
            if (state->m_error)
                std::rethrow_exception(state->m_error);
            // Copied rather than moved, because other waiters read the same value.
            return *state->m_value;
        }
    };
    Awaiter operator co_await() { return Awaiter{this->shared_from_this()}; }

private:
    void wakeAll()
    {
        // m_done is already set, so no new waiter can join while these are handed to the main
        // thread.
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        for (auto handle : waiters)
            tovrani::runOnMain([handle] { handle.resume(); });
    }

    bool m_done = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace lumaveil::profiledetail
