#include "LumaveilDaemon/DaemonServer.h"
#include "Platform/System/TerminationSignals.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/CommandLine.h"
#include "TovraniFoundation/Error.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <sys/resource.h>

namespace {

constexpr int helperNice = -10;

} // namespace

int main(int argc, char** argv)
{
    if (const auto status = tovrani::answerInformationalOptions(tovrani::argumentList(argc, argv),
            QStringLiteral("Usage: LumaveilDaemon [--socket PATH] [--allow-uid UID]... [--allow-executable PATH]...\n"
                           "                      [--system-root PATH]\n\n"
                           "The Lumaveil helper: does the few system tasks Lumaveil may not do itself.\n\n"
                           "Options:\n"
                           "  --socket PATH              The socket to listen on.\n"
                           "  --allow-uid UID            A user whose programs may connect (repeatable).\n"
                           "  --allow-executable PATH    A program that may connect (repeatable).\n"
                           "  --system-root PATH         The folder that stands for the system's root.\n"
                           "  -h, --help                 Show this help and exit.\n"
                           "  --version                  Show the version and exit.\n")))
        return *status;
    // Before any thread starts, as each starts from its creator's nice value: the helper's few threads
    // answer within milliseconds while other users' processes keep every processor busy. Needs root or
    // the service's LimitNICE=-10; without either the helper keeps the priority it was given.
    const bool raised = ::setpriority(PRIO_PROCESS, 0, helperNice) == 0;
    QCoreApplication app(argc, argv);
    if (!raised)
        tovrani::logInfo(QStringLiteral("LumaveilDaemon keeps its priority: it may not raise it to nice %1").arg(helperNice));
    // Ended by systemd, the server closes and removes its socket file instead of leaving it in place.
    platform::quitOnTerminationSignals(app, QStringLiteral("LumaveilDaemon"));
    try {
        const auto options = lumaveil::DaemonServerOptions::fromArguments(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
        lumaveil::DaemonServer::shared().start(options);
    } catch (const tovrani::Error& error) {
        tovrani::logCritical(QStringLiteral("LumaveilDaemon could not start: ") + error.localizedDescription());
        std::fprintf(stderr, "LumaveilDaemon: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        tovrani::logCritical(QStringLiteral("LumaveilDaemon could not start: ") + QString::fromUtf8(error.what()));
        std::fprintf(stderr, "LumaveilDaemon: %s\n", error.what());
        return 1;
    }
    const int status = app.exec();
    lumaveil::DaemonServer::shared().stop();
    return status;
}
