/*
 * Lets cancel() on one thread cut short a timed wait on another.
 */
#include "Platform/Cloud/CloudOperations.h"

namespace platform {

void Operation::cancel()
{
    {
        // Without the lock, a cancel between the waiter's check and its sleep would miss the
        // wake-up.
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_condition.notify_all();
}

bool Operation::waitUnlessCancelled(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    return !m_condition.wait_for(lock, duration, [this] { return m_cancelled.load(); });
}

} // namespace platform
