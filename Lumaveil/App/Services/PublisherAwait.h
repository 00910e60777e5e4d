/*
 * Turns the next value of a callback-style publisher into something a coroutine can await.
 * await_suspend() subscribes and, if asked, arms a timer; whichever reports first settles the
 * shared state, and the coroutine is then resumed through runOnMain() and takes its result from
 * await_resume().
 */
#pragma once
// Awaiting values of a publisher from a coroutine.
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Publisher.h"

#include <coroutine>
#include <memory>
#include <optional>

namespace lumaveil {

// `co_await NextValue<T>(publisher, skip)`: the first value after `skip` values; none when the publisher
// completes first or `timeout` passes. Resumes on the main thread, never inside the publisher's send.
template <typename T>
class NextValue {
public:
    NextValue(tovrani::Publisher<T> publisher, int skip, std::optional<tovrani::Milliseconds> timeout = std::nullopt,
        tovrani::Clock& clock = tovrani::Clock::system())
        : m_state(std::make_shared<State>())
    {
        m_state->publisher = std::move(publisher);
        m_state->skip = skip;
        m_state->timeout = timeout;
        m_state->clock = &clock;
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        auto state = m_state;
        state->handle = handle;
        std::weak_ptr<State> weak = state;
        // Value, completion and timeout all end here, and `finished` lets the first one win, so
        // the handle is resumed once. The state is held weakly because it owns the subscription
        // and the timer that carry this callback.
        const auto finish = [weak](std::optional<T> value) {
            auto s = weak.lock();
            if (!s || s->finished)
                return;
            s->finished = true;
            s->value = std::move(value);
            tovrani::runOnMain([s] {
                // Both sources are cancelled before resuming, since the resumed coroutine may
                // destroy this awaiter; the captured `s` keeps the state alive until resume()
                // returns.
                s->subscription.cancel();
                s->timer.cancel();
                s->handle.resume();
            });
        };
        if (state->timeout)
            state->timer = state->clock->schedule(*state->timeout, [finish] { finish(std::nullopt); });
        state->subscription = state->publisher.sink(
            [weak, finish](const T& value) {
                auto s = weak.lock();
                if (!s)
                    return;
                // With a skip of 1, the first value lowers the counter to 0 and is dropped, and
                // the second one reaches finish().
                if (s->skip > 0) {
                    --s->skip;
                    return;
                }
                finish(value);
            },
            [finish](std::exception_ptr) { finish(std::nullopt); });
    }
    std::optional<T> await_resume() const { return m_state->value; }

private:
    struct State {
        tovrani::Publisher<T> publisher;
        int skip = 0;
        std::optional<tovrani::Milliseconds> timeout;
        tovrani::Clock* clock = nullptr;
        std::coroutine_handle<> handle;
        tovrani::Cancellable subscription;
        tovrani::TimerHandle timer;
        bool finished = false;
        std::optional<T> value;
    };
    std::shared_ptr<State> m_state;
};

} // namespace lumaveil
