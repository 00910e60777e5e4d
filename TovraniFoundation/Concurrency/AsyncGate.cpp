/*
 * Grants a lock to coroutines in arrival order, with the held flag and the queue of waiters in one
 * shared state guarded by its mutex. A coroutine that finds the gate free continues inline;
 * otherwise its handle is queued until a release reaches it.
 */
#include "TovraniFoundation/Concurrency/AsyncGate.h"

#include "TovraniFoundation/Concurrency/MainThread.h"

namespace tovrani {

AsyncGate::AsyncGate() : m_state(std::make_shared<GateState>()) {}

bool AsyncGate::isHeld() const
{
    std::lock_guard guard(m_state->mutex);
    return m_state->held;
}

size_t AsyncGate::waiterCount() const
{
    std::lock_guard guard(m_state->mutex);
    return m_state->waiters.size();
}

bool AsyncGate::Awaiter::await_ready()
{
    std::lock_guard guard(gate->mutex);
    if (gate->held || !gate->waiters.empty())
        return false;
    gate->held = true;
    return true;
}

void AsyncGate::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    std::unique_lock guard(gate->mutex);
    if (!gate->held) {
        // Released between await_ready and here: take it at once.
        gate->held = true;
        guard.unlock();
        runOnMain([handle] { handle.resume(); });
        return;
    }
    gate->waiters.push_back(handle);
}

AsyncGate::Lease& AsyncGate::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        release();
        m_gate = std::move(other.m_gate);
    }
    return *this;
}

void AsyncGate::Lease::release()
{
    if (!m_gate)
        return;
    // Moving the pointer out first empties the lease, so a second release does nothing.
    auto gate = std::move(m_gate);
    std::unique_lock guard(gate->mutex);
    if (gate->waiters.empty()) {
        gate->held = false;
        return;
    }
    // Hand the gate straight to the next waiter so nobody can overtake it.
    auto next = gate->waiters.front();
    // The held flag stays true through the handover: with A and B queued, A now owns the gate and
    // B waits.
    gate->waiters.pop_front();
    guard.unlock();
    runOnMain([next] { next.resume(); });
}

} // namespace tovrani
