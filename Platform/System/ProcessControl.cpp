#include "Platform/System/ProcessControl.h"

#include <QProcess>

namespace platform {

ProcessControl& ProcessControl::system()
{
    static SystemProcessControl control;
    return control;
}

ProcessResult SystemProcessControl::run(const QString& program, const QStringList& arguments)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(m_deadlineMs)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    process.closeWriteChannel();
    if (!process.waitForFinished(m_deadlineMs)) {
        process.kill();
        process.waitForFinished(-1);
        result.timedOut = true;
        result.crashed = true;
        result.errorText = QStringLiteral("%1 did not finish within %2 s").arg(program).arg(m_deadlineMs / 1000.0);
        return result;
    }
    result.standardOutput = process.readAllStandardOutput();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitStatus = result.crashed ? -1 : process.exitCode();
    if (result.crashed)
        result.errorText = process.errorString();
    return result;
}

int FakeProcessControl::addProcess(const QString& name)
{
    std::lock_guard guard(m_mutex);
    const int pid = m_nextPid++;
    m_processes.emplace(pid, name);
    return pid;
}

bool FakeProcessControl::isRunning(const QString& name) const
{
    std::lock_guard guard(m_mutex);
    for (const auto& [pid, processName] : m_processes) {
        if (processName == name)
            return true;
    }
    return false;
}

QStringList FakeProcessControl::runningNames() const
{
    std::lock_guard guard(m_mutex);
    QStringList names;
    for (const auto& [pid, processName] : m_processes)
        names << processName;
    return names;
}

void FakeProcessControl::setLaunchFails(const QString& program, bool fails)
{
    std::lock_guard guard(m_mutex);
    if (fails)
        m_failingPrograms.insert(program);
    else
        m_failingPrograms.erase(program);
}

QList<FakeProcessControl::Call> FakeProcessControl::calls() const
{
    std::lock_guard guard(m_mutex);
    return m_calls;
}

ProcessResult FakeProcessControl::run(const QString& program, const QStringList& arguments)
{
    std::lock_guard guard(m_mutex);
    m_calls.append({program, arguments});
    ProcessResult result;
    const bool isKillall = program == QLatin1String(killallPath);
    const bool isPgrep = program == QLatin1String(pgrepPath);
    if (m_failingPrograms.count(program) || (!isKillall && !isPgrep)) {
        result.errorText = QStringLiteral("No such file or directory");
        return result;
    }
    result.started = true;
    QString name;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-')))
            name = argument;
    }
    QList<int> matching;
    for (const auto& [pid, processName] : m_processes) {
        if (!name.isEmpty() && processName == name)
            matching << pid;
    }
    result.exitStatus = matching.isEmpty() ? 1 : 0;
    if (isKillall) {
        for (int pid : matching)
            m_processes.erase(pid);
    } else {
        for (int pid : matching)
            result.standardOutput += QByteArray::number(pid) + '\n';
    }
    return result;
}

} // namespace platform
