#pragma once

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

namespace detail {

template <typename T>
struct DeadlineState {
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool finished = false;
    tovrani::TimerHandle timer;

    void finish()
    {
        finished = true;
        timer.cancel();
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

template <typename T>
tovrani::Task<> runUnderDeadline(tovrani::Task<T> task, std::shared_ptr<DeadlineState<T>> state)
{
    try {
        T value = co_await std::move(task);
        if (!state->finished) {
            state->value = std::move(value);
            state->finish();
        }
        // A late value (after the deadline) is dropped here, which also releases what it owns.
    } catch (...) {
        if (!state->finished) {
            state->error = std::current_exception();
            state->finish();
        }
    }
}

template <typename T>
struct DeadlineAwaiter {
    std::shared_ptr<DeadlineState<T>> state;
    bool await_ready() const { return state->finished; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
    T await_resume()
    {
        if (state->error)
            std::rethrow_exception(state->error);
        return std::move(*state->value);
    }
};

template <typename T>
tovrani::Task<T> awaitDeadline(std::shared_ptr<DeadlineState<T>> state)
{
    DeadlineAwaiter<T> awaiter{std::move(state)};
    co_return co_await awaiter;
}

} // namespace detail

// Awaits `task` for at most `timeout` on `clock`; past it, throws the error `onTimeout` makes while the
// task runs on unobserved and its late result is discarded. Not a coroutine itself: the timer's closure
// is built in plain code.
template <typename T>
tovrani::Task<T> withDeadline(
    tovrani::Task<T> task, tovrani::Clock& clock, tovrani::Milliseconds timeout, std::function<std::exception_ptr()> onTimeout)
{
    auto state = std::make_shared<detail::DeadlineState<T>>();
    state->timer = clock.schedule(timeout, [state, onTimeout] {
        if (!state->finished) {
            state->error = onTimeout();
            state->finish();
        }
    });
    detail::runUnderDeadline(std::move(task), state);
    return detail::awaitDeadline<T>(std::move(state));
}

} // namespace lumaveil
