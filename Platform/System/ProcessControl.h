#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <set>

namespace platform {

inline constexpr const char* killallPath = "/usr/bin/killall";
inline constexpr const char* pgrepPath = "/usr/bin/pgrep";

// The outcome of one child process run to its end.
struct ProcessResult {
    bool started = false;  // false: the program could not be launched (see errorText)
    bool crashed = false;  // ended by a signal
    bool timedOut = false; // killed at the deadline
    int exitStatus = -1;   // valid when started and not crashed
    QString errorText;
    QByteArray standardOutput;

    bool succeeded() const { return started && !crashed && exitStatus == 0; }
};

// Child processes with a fixed executable and argument list, waited for on the calling thread.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;

    // Runs `program` with exactly `arguments` (no shell) and waits until it exits.
    virtual ProcessResult run(const QString& program, const QStringList& arguments) = 0;

    // killall: exit status 0 when at least one process was signalled.
    ProcessResult killall(const QStringList& arguments) { return run(QString::fromLatin1(killallPath), arguments); }
    // pgrep: exit status 0 when at least one process matched; the pids are on standard output.
    ProcessResult pgrep(const QStringList& arguments) { return run(QString::fromLatin1(pgrepPath), arguments); }

    // The real child processes (QProcess).
    static ProcessControl& system();
};

// A child that has not exited by `deadlineMs` is killed and reported as timed out, so one hung tool
// cannot stall its caller.
class SystemProcessControl final : public ProcessControl {
public:
    explicit SystemProcessControl(int deadlineMs = 30000) : m_deadlineMs(deadlineMs) {}
    ProcessResult run(const QString& program, const QStringList& arguments) override;

private:
    int m_deadlineMs;
};

// A process table in memory that answers killall and pgrep as the real tools do for exact names
// (options before the name are accepted and ignored). Thread-safe.
class FakeProcessControl final : public ProcessControl {
public:
    struct Call {
        QString program;
        QStringList arguments;
        bool operator==(const Call&) const = default;
    };

    // Adds a process and returns its pid.
    int addProcess(const QString& name);
    bool isRunning(const QString& name) const;
    QStringList runningNames() const;
    // Programs that fail to launch ("No such file or directory").
    void setLaunchFails(const QString& program, bool fails = true);
    QList<Call> calls() const;

    ProcessResult run(const QString& program, const QStringList& arguments) override;

private:
    mutable std::mutex m_mutex;
    std::map<int, QString> m_processes;
    std::set<QString> m_failingPrograms;
    QList<Call> m_calls;
    int m_nextPid = 1000;
};

} // namespace platform
