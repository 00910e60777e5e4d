/*
 * Holds the faults a test sets until the backend asks for them. Queued operation errors and
 * conflicts are used up as they are taken, while record errors and the delay stay until they are
 * replaced or reset. One mutex guards all of this state, so setters and backend may run on
 * different threads.
 */
#include "Platform/Cloud/CloudFaultInjector.h"

namespace platform {

void CloudFaultInjector::failNextOperations(CloudError::Code code, int count, std::optional<double> retryAfterSeconds)
{
    std::lock_guard lock(m_mutex);
    // Calls add up in order: two of unknownItem, then one of zoneBusy, fail three operations in
    // that order. A count of zero or less adds nothing.
    for (int i = 0; i < count; ++i)
        m_operationErrors.emplace_back(code, retryAfterSeconds);
}

void CloudFaultInjector::failRecord(const QString& recordName, CloudError::Code code)
{
    std::lock_guard lock(m_mutex);
    m_recordErrors.insert(recordName, code);
}

void CloudFaultInjector::forceConflict(const QString& recordName)
{
    std::lock_guard lock(m_mutex);
    m_conflicts.insert(recordName);
}

void CloudFaultInjector::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void CloudFaultInjector::reset()
{
    std::lock_guard lock(m_mutex);
    m_operationErrors.clear();
    m_recordErrors.clear();
    m_conflicts.clear();
    m_delay = std::chrono::milliseconds(0);
}

std::optional<CloudError> CloudFaultInjector::takeOperationError()
{
    std::lock_guard lock(m_mutex);
    if (m_operationErrors.empty())
        return std::nullopt;
    // The pair is copied, so both values outlive pop_front().
    auto [code, retryAfter] = m_operationErrors.front();
    m_operationErrors.pop_front();
    CloudError error(code);
    error.setRetryAfterSeconds(retryAfter);
    return error;
}

std::optional<CloudError::Code> CloudFaultInjector::recordError(const QString& recordName) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_recordErrors.constFind(recordName);
    return it == m_recordErrors.cend() ? std::nullopt : std::optional(*it);
}

bool CloudFaultInjector::takeConflict(const QString& recordName)
{
    std::lock_guard lock(m_mutex);
    // remove() tests and clears under one lock, so a forced conflict is handed out once.
    return m_conflicts.remove(recordName);
}

std::chrono::milliseconds CloudFaultInjector::delay() const
{
    std::lock_guard lock(m_mutex);
    return m_delay;
}

} // namespace platform
