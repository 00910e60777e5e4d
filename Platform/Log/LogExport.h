#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "Platform/Log/JournalReader.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace platform {

// A log export that could not run: an unsupported predicate, a bad argument, or a tool that failed.
class LogExportError : public std::runtime_error {
public:
    explicit LogExportError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Reads recent lines of the journal. The predicate is the log-tool form the logger builds:
// "eventType == logEvent" (everything), or terms `subsystem == "…"`, `subsystem BEGINSWITH "…"`,
// `process == "…"` or `process BEGINSWITH "…"`, each optionally in parentheses, joined with OR; inside the
// quotes a backslash escapes a backslash or a quote. Anything else is a LogExportError.
class LogExport {
public:
    // The predicate's terms (none for everything).
    static std::vector<JournalTerm> terms(const QString& predicate);
    // The same as journalctl matches: FIELD=value terms with "+" between alternatives; a prefix term has
    // none (LogExportError).
    static QStringList journalMatches(const QString& predicate);

    // The journalctl argument list of the same export.
    static QStringList arguments(const QString& predicate, int lastHours, std::optional<int> maxEntries);

    // Reads the journal on a worker thread: the matching lines of the last hours, oldest first, with
    // `maxEntries` only the newest that many.
    static QCoro::Task<QByteArray> run(QString predicate, int lastHours, std::optional<int> maxEntries);

    // The journal files read instead of the user's journals (none: the user's); for tests.
    static QStringList journalFiles();
    static void setJournalFilesForTesting(const QStringList& files);

    // The journalctl program, for tools that want the same export from the command line.
    static QString program();
    static void setProgram(const QString& path);

    // The trailing `count` lines of `output`.
    static QByteArray tailLines(const QByteArray& output, int count);
};

} // namespace platform
