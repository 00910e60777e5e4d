/*
 * Flips a shared flag once and runs the registered handlers. The mutex makes each handler either
 * stored before the flip and run by cancel(), or run at once by onCancel().
 */
#include "TovraniFoundation/Concurrency/CancellationToken.h"

#include "TovraniFoundation/Error.h"

namespace tovrani {

CancellationToken::CancellationToken() : m_state(std::make_shared<State>()) {}

void CancellationToken::cancel() const
{
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard guard(m_state->mutex);
        if (m_state->cancelled.exchange(true))
            return;
        handlers.swap(m_state->handlers);
    }
    // Called after the lock is dropped, so a handler can use the token again without deadlocking.
    for (auto& handler : handlers)
        handler();
}

bool CancellationToken::isCancelled() const
{
    return m_state->cancelled.load();
}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancellationError();
}

void CancellationToken::onCancel(std::function<void()> handler) const
{
    {
        std::lock_guard guard(m_state->mutex);
        if (!m_state->cancelled.load()) {
            m_state->handlers.push_back(std::move(handler));
            return;
        }
    }
    handler();
}

} // namespace tovrani
