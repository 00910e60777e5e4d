#include "Platform/System/RunningApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

RunningApplications& RunningApplications::system()
{
    static ProcfsRunningApplications applications;
    return applications;
}

ProcfsRunningApplications::ProcfsRunningApplications(QString procPath) : m_procPath(std::move(procPath)) {}

namespace {

QByteArray readSmall(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

QString desktopEntryID(const QByteArray& environment)
{
    for (const QByteArray& entry : environment.split('\0')) {
        if (entry.startsWith("GIO_LAUNCHED_DESKTOP_FILE=")) {
            QString name = QFileInfo(QString::fromUtf8(entry.mid(26))).fileName();
            if (name.endsWith(QStringLiteral(".desktop")))
                name.chop(8);
            return name;
        }
    }
    return {};
}

} // namespace

QList<RunningApplication> ProcfsRunningApplications::runningApplications() const
{
    QList<RunningApplication> applications;
    const uid_t me = ::getuid();
    const QStringList entries = QDir(m_procPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid || pid <= 0)
            continue;
        const QString folder = m_procPath + QLatin1Char('/') + entry;
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != me)
            continue;
        const QString name = QString::fromUtf8(readSmall(folder + QStringLiteral("/comm"), 256)).trimmed();
        if (name.isEmpty())
            continue;
        RunningApplication application;
        application.processIdentifier = pid;
        application.localizedName = name;
        application.bundleIdentifier = desktopEntryID(readSmall(folder + QStringLiteral("/environ"), 256 * 1024));
        applications << application;
    }
    return applications;
}

bool ProcfsRunningApplications::terminate(const RunningApplication& application)
{
    return application.processIdentifier > 0 && ::kill(application.processIdentifier, SIGTERM) == 0;
}

bool ProcfsRunningApplications::forceTerminate(const RunningApplication& application)
{
    return application.processIdentifier > 0 && ::kill(application.processIdentifier, SIGKILL) == 0;
}

void FakeRunningApplications::add(RunningApplication application)
{
    std::lock_guard guard(m_mutex);
    m_applications << std::move(application);
}

void FakeRunningApplications::setRefusesTermination(int processIdentifier)
{
    std::lock_guard guard(m_mutex);
    m_refusing << processIdentifier;
}

QList<RunningApplication> FakeRunningApplications::runningApplications() const
{
    std::lock_guard guard(m_mutex);
    return m_applications;
}

bool FakeRunningApplications::terminate(const RunningApplication& application)
{
    std::lock_guard guard(m_mutex);
    m_terminated << application.processIdentifier;
    return !m_refusing.contains(application.processIdentifier);
}

bool FakeRunningApplications::forceTerminate(const RunningApplication& application)
{
    std::lock_guard guard(m_mutex);
    m_forceTerminated << application.processIdentifier;
    return true;
}

QList<int> FakeRunningApplications::terminated() const
{
    std::lock_guard guard(m_mutex);
    return m_terminated;
}

QList<int> FakeRunningApplications::forceTerminated() const
{
    std::lock_guard guard(m_mutex);
    return m_forceTerminated;
}

} // namespace platform
