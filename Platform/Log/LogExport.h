#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace platform {

// A log export that could not run: an unsupported predicate, a bad argument, or a tool that failed.
class LogExportError : public std::runtime_error {
public:
    explicit LogExportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Reads recent lines of the journal through journalctl. The predicate is the log-tool form the logger
// builds: "eventType == logEvent" (everything), or terms `subsystem == "…"` / `process == "…"`, each
// optionally in parentheses, joined with OR; inside the quotes a backslash escapes a backslash or a quote.
// Anything else is a LogExportError.
class LogExport {
public:
    // Journal matches for a predicate: FIELD=value terms with "+" between alternatives (none for all).
    static QStringList journalMatches(const QString& predicate);

    // The full journalctl argument list.
    static QStringList arguments(const QString& predicate, int lastHours, std::optional<int> maxEntries);

    // Runs the export and returns its output (standard output and standard error merged). With
    // `maxEntries` only the last that many lines are kept, as `tail -n` would.
    static QCoro::Task<QByteArray> run(QString predicate, int lastHours, std::optional<int> maxEntries);

    // The journalctl program; tests point it at a script.
    static QString program();
    static void setProgram(const QString& path);

    // The trailing `count` lines of `output`.
    static QByteArray tailLines(const QByteArray& output, int count);
};

} // namespace platform
