#pragma once

#include <QString>

namespace tovrani {

// What a crash report says about the process, gathered once at installation.
struct CrashHandlerInfo {
    QString reportsFolder;
    QString processName;
    QString bundleIdentifier;
    QString version;
};

// Installs handlers for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL. On such a signal the handler writes
// a text crash report "<process>-<date>-<pid>.crash" into the reports folder, using only
// async-signal-safe calls on memory prepared here, then re-raises the signal with the default action.
// Installing again only replaces the report's details.
void installCrashHandler(const CrashHandlerInfo& info);

} // namespace tovrani
