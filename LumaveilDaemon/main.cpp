#include "LumaveilDaemon/DaemonServer.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/CommandLine.h"
#include "TovraniFoundation/Error.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int helperNice = -10;

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM (systemd stopping the service) and SIGINT end the event loop, so that the server closes and
// removes its socket file instead of the process dying with it in place.
void quitOnTerminationSignals(QCoreApplication& app)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        tovrani::logWarn(QStringLiteral("LumaveilDaemon cannot watch for termination signals; its socket file may stay after it ends"));
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        tovrani::logInfo(QStringLiteral("LumaveilDaemon is ending on a termination signal"));
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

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
    quitOnTerminationSignals(app);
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
