#pragma once

#include "TovraniFoundation/Concurrency/MainThread.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

// A result that one coroutine awaits and the engine delivers once; later deliveries are ignored. The
// waiter resumes on a later turn of the main event loop, never inside the delivering call.
template <typename T>
class PlayerBackendCompletion {
public:
    PlayerBackendCompletion() : m_state(std::make_shared<State>()) {}

    void finish(T value) const
    {
        if (m_state->value)
            return;
        m_state->value = std::move(value);
        if (auto waiter = std::exchange(m_state->waiter, {}))
            tovrani::runOnMain([state = m_state, waiter] { waiter.resume(); });
    }
    bool isFinished() const { return m_state->value.has_value(); }

    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
        T await_resume() { return std::move(*state->value); }
    };
    Awaiter wait() const { return Awaiter{m_state}; }

private:
    std::shared_ptr<State> m_state;
};

} // namespace platform
