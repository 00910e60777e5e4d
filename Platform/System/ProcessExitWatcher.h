#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace platform {

struct RunningProcess;

// Tells once, on the thread it lives on, that a process has ended. Watches a pidfd, so a pid taken over
// by a later process is never mistaken for the one watched.
class ProcessExitWatcher : public QObject {
    Q_OBJECT

public:
    explicit ProcessExitWatcher(const RunningProcess& process, QObject* parent = nullptr);
    ~ProcessExitWatcher() override;

    // When the process had ended already, exited() follows on the next event-loop turn; without pidfd
    // support nothing is watched and nothing told.
    bool isWatching() const { return m_fd >= 0; }

Q_SIGNALS:
    void exited();

private:
    void finish();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_hasExited = false;
};

} // namespace platform
