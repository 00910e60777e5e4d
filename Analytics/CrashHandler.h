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
// A fatal signal on another thread while the report is written waits for it. Installing again only
// replaces the report's details; the first install completes the reports an earlier process left
// unfinished.
void installCrashHandler(const CrashHandlerInfo& info);

// Each unfinished report ".<report>.crash.tmp" in `folder` whose process has ended (it was killed, or
// failed again, while writing) is put in place as <report>.crash with a last line saying it is cut short;
// one cut short before its date, or whose report is already in place, is removed.
void completeUnfinishedReports(const QString& folder);

} // namespace tovrani
