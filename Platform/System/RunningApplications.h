#pragma once

#include <QList>
#include <QString>

#include <mutex>

namespace platform {

// An application process of the current user.
struct RunningApplication {
    int processIdentifier = 0;
    // The desktop entry id the process was launched from ("org.kde.systemsettings"), else empty.
    QString bundleIdentifier;
    // The process name.
    QString localizedName;
    bool operator==(const RunningApplication&) const = default;
};

// The workspace's running applications, with polite and forced termination.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    virtual QList<RunningApplication> runningApplications() const = 0;
    // Asks the process to quit (SIGTERM); false when the request could not be delivered.
    virtual bool terminate(const RunningApplication& application) = 0;
    // Ends the process (SIGKILL); false when it could not be delivered.
    virtual bool forceTerminate(const RunningApplication& application) = 0;

    // The processes of this user, read from /proc.
    static RunningApplications& system();
};

class ProcfsRunningApplications final : public RunningApplications {
public:
    explicit ProcfsRunningApplications(QString procPath = QStringLiteral("/proc"));
    QList<RunningApplication> runningApplications() const override;
    bool terminate(const RunningApplication& application) override;
    bool forceTerminate(const RunningApplication& application) override;

private:
    QString m_procPath;
};

// A list in memory; records the termination requests. Thread-safe.
class FakeRunningApplications final : public RunningApplications {
public:
    void add(RunningApplication application);
    // Terminate requests to this pid are refused, so that forced termination follows.
    void setRefusesTermination(int processIdentifier);
    QList<RunningApplication> runningApplications() const override;
    bool terminate(const RunningApplication& application) override;
    bool forceTerminate(const RunningApplication& application) override;
    QList<int> terminated() const;
    QList<int> forceTerminated() const;

private:
    mutable std::mutex m_mutex;
    QList<RunningApplication> m_applications;
    QList<int> m_refusing;
    QList<int> m_terminated;
    QList<int> m_forceTerminated;
};

} // namespace platform
