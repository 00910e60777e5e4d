#pragma once

#include <QString>

class QCoreApplication;

namespace platform {

// SIGTERM (the session ending, a service manager stopping the program, `kill`) and SIGINT end the
// event loop instead of the process, so that what the program does on quit runs: settings are stored,
// sockets and locks are given back. Nothing is asked: the windows are not asked to close, and a signal
// that comes during a nested event loop (a dialog's) ends every loop. Signals before the quit has begun
// ask for the same quit; a signal while the program is quitting ends it at once.
// Call once, after the application object is made; `program` names it in the log line.
void quitOnTerminationSignals(QCoreApplication& app, const QString& program);

} // namespace platform
