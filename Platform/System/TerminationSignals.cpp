#include "Platform/System/TerminationSignals.h"

#include "TovraniFoundation/AppLogger.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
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
    // The handler stays until the event loop has begun the quit: signals before that ask for the same one.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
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
        // The quit is under way: a signal from now on has its default effect.
        setHandler(SIG_DFL);
        tovrani::logInfo(program + QStringLiteral(" is ending on a termination signal"));
        // exit(), not quit(): quit() asks each window to close, and a window may refuse or ask the user.
        // exit() ends every running event loop, nested ones too, and one started later returns at once.
        QCoreApplication::exit(0);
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
