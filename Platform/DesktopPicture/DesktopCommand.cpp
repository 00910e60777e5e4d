#include "Platform/DesktopPicture/DesktopCommand.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

constexpr int commandTimeoutMs = 5000;

class SystemCommandRunner final : public DesktopCommandRunner {
public:
    DesktopCommandResult run(const QString& program, const QStringList& arguments) override
    {
        DesktopCommandResult result;
        const QString executable = QStandardPaths::findExecutable(program);
        if (executable.isEmpty()) {
            result.errorText = program + QStringLiteral(" is not installed");
            return result;
        }
        QProcess process;
        process.setProgram(executable);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        if (!process.waitForFinished(commandTimeoutMs)) {
            result.errorText = program + QStringLiteral(" did not finish: ") + process.errorString();
            process.kill();
            process.waitForFinished(1000);
            return result;
        }
        result.output = process.readAllStandardOutput();
        result.errorText = QString::fromUtf8(process.readAllStandardError()).trimmed();
        result.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!result.succeeded && result.errorText.isEmpty())
            result.errorText = program + QStringLiteral(" ended with status %1").arg(process.exitCode());
        return result;
    }
};

} // namespace

DesktopCommandRunner& DesktopCommandRunner::system()
{
    static SystemCommandRunner runner;
    return runner;
}

} // namespace platform
