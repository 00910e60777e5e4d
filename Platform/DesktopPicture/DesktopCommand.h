#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

struct DesktopCommandResult {
    bool succeeded = false;
    QByteArray output;
    // Standard error, or why the program did not run.
    QString errorText;
};

// Runs a desktop's settings tool with an argument vector (no shell), so no value changes what it does.
class DesktopCommandRunner {
public:
    virtual ~DesktopCommandRunner() = default;
    virtual DesktopCommandResult run(const QString& program, const QStringList& arguments) = 0;

    // A tool that prints more than this on standard output has failed; of standard error the first
    // maxErrorBytes are kept.
    static constexpr qint64 maxOutputBytes = 256 * 1024;
    static constexpr qint64 maxErrorBytes = 4096;
    static constexpr int commandTimeoutMs = 5000;

    // The program found on PATH, at most commandTimeoutMs a command (then it is killed). Blocks the
    // calling thread: never call it on a main thread.
    static DesktopCommandRunner& system();
};

} // namespace platform
