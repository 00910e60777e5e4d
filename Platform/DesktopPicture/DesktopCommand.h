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

    // QProcess, at most 5 s a command.
    static DesktopCommandRunner& system();
};

} // namespace platform
