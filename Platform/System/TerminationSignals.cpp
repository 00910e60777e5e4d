#include "Platform/System/TerminationSignals.h"

#include "TovraniFoundation/AppLogger.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Kept open for the process's life: a signal handler may still write to it.
int signalPipe[2] = {-1, -1};
bool isWatching = false;

void setHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void onTerminationSignal(int)
{
    // Once: a signal while the program quits has its default effect.
    setHandler(SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void quitOnTerminationSignals(QCoreApplication& app, const QString& program)
{
    if (isWatching)
        return;
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        tovrani::logWarn(program + QStringLiteral(" cannot watch for termination signals: one ends it without its quit"));
        return;
    }
    char stale[16];
    while (::read(signalPipe[0], stale, sizeof stale) > 0) {
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, program] {
        notifier->setEnabled(false);
        tovrani::logInfo(program + QStringLiteral(" is ending on a termination signal"));
        QCoreApplication::quit();
    });
    // With the application gone nothing would quit: the signals end the process again.
    QObject::connect(notifier, &QObject::destroyed, [] {
        setHandler(SIG_DFL);
        isWatching = false;
    });
    isWatching = true;
    setHandler(onTerminationSignal);
}

} // namespace platform
