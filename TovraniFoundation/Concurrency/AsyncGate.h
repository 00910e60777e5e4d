#pragma once

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>

namespace tovrani {

struct GateState;

// A first-come-first-served asynchronous lock: `auto lease = co_await gate.acquire();` waits until every
// earlier holder and waiter is done. The lease releases the gate when it is destroyed; the next waiter is
// then resumed on the main thread.
class AsyncGate {
public:
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept : m_gate(std::move(other.m_gate)) {}
        Lease& operator=(Lease&& other) noexcept;
        ~Lease() { release(); }
        void release();
        bool isHeld() const { return m_gate != nullptr; }

    private:
        friend class AsyncGate;
        explicit Lease(std::shared_ptr<GateState> gate) : m_gate(std::move(gate)) {}
        std::shared_ptr<GateState> m_gate;
    };

    struct Awaiter {
        std::shared_ptr<GateState> gate;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> handle);
        Lease await_resume() { return Lease(gate); }
    };

    AsyncGate();
    Awaiter acquire() { return Awaiter{m_state}; }
    bool isHeld() const;
    size_t waiterCount() const;

private:
    std::shared_ptr<GateState> m_state;
};

struct GateState {
    mutable std::mutex mutex;
    bool held = false;
    std::deque<std::coroutine_handle<>> waiters;
};

} // namespace tovrani
