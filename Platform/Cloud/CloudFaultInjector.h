#pragma once

#include "Platform/Cloud/CloudError.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

namespace platform {

// Test hook of the embedded service: makes operations fail, conflict or wait.
class CloudFaultInjector {
public:
    // The next `count` operations fail as a whole with `code` (and the retry-after value, when given).
    void failNextOperations(CloudError::Code code, int count = 1, std::optional<double> retryAfterSeconds = {});
    // Every fetch or save of the record fails with `code` until reset().
    void failRecord(const QString& recordName, CloudError::Code code);
    // The next save of the record fails with serverRecordChanged, carrying the server's record.
    void forceConflict(const QString& recordName);
    // Every operation waits this long before it runs (cancellable; a wait beyond the operation's
    // time-out fails it with a time-out).
    void setDelay(std::chrono::milliseconds delay);
    void reset();

    // Backend side.
    std::optional<CloudError> takeOperationError();
    std::optional<CloudError::Code> recordError(const QString& recordName) const;
    bool takeConflict(const QString& recordName);
    std::chrono::milliseconds delay() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::pair<CloudError::Code, std::optional<double>>> m_operationErrors;
    QHash<QString, CloudError::Code> m_recordErrors;
    QSet<QString> m_conflicts;
    std::chrono::milliseconds m_delay{0};
};

} // namespace platform
