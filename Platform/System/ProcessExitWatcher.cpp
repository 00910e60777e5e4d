#include "Platform/System/ProcessExitWatcher.h"

#include "Platform/System/ProcessScan.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

int openPidfd(int pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

ProcessExitWatcher::ProcessExitWatcher(const RunningProcess& process, QObject* parent) : QObject(parent)
{
    const int fd = process.processIdentifier > 0 ? openPidfd(process.processIdentifier) : -1;
    const int openError = fd < 0 ? errno : 0;
    // The pid may have been reused between the scan and now: the start time says whether the pidfd
    // refers to the process that was seen.
    if (fd >= 0 && processStartTime(process.processIdentifier) == process.startTime) {
        m_fd = fd;
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ProcessExitWatcher::finish);
        return;
    }
    if (fd >= 0)
        ::close(fd);
    // Without pidfds (an old kernel, a sandbox) nothing is told: the caller's scan sees the exit.
    if (fd >= 0 || openError == ESRCH)
        QMetaObject::invokeMethod(this, &ProcessExitWatcher::finish, Qt::QueuedConnection);
}

ProcessExitWatcher::~ProcessExitWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void ProcessExitWatcher::finish()
{
    if (m_hasExited)
        return;
    m_hasExited = true;
    if (m_notifier)
        m_notifier->setEnabled(false);
    Q_EMIT exited();
}

} // namespace platform
