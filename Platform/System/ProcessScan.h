#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// One process of this user running a given executable, told apart from a later process with the same
// pid by its start time.
struct RunningProcess {
    int processIdentifier = 0;
    // The executable as /proc/<pid>/exe names it, " (deleted)" removed.
    QString executablePath;
    // The executable was replaced or removed since the process started.
    bool isExecutableDeleted = false;
    // Clock ticks after boot (field 22 of /proc/<pid>/stat).
    quint64 startTime = 0;

    QDateTime launchDate() const;
    // The process has ended (or its pid now belongs to another process).
    bool isTerminated() const;

    friend bool operator==(const RunningProcess&, const RunningProcess&) = default;
};

// The processes of this user whose /proc/<pid>/exe is `executablePath`, in pid order. Names, command
// lines and environments play no part.
QList<RunningProcess> processesRunning(const QString& executablePath, const QString& procPath = QStringLiteral("/proc"));

// The start time of a process; none when it does not exist (or is a zombie).
std::optional<quint64> processStartTime(int processIdentifier, const QString& procPath = QStringLiteral("/proc"));

} // namespace platform
