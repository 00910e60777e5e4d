#pragma once

#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/SourceLocation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovrani {

// A message for the log functions: accepts QString, std::string and string literals alike.
class LogMessage {
public:
    LogMessage(const QString& text) : m_text(text) {}
    LogMessage(const char* text) : m_text(QString::fromUtf8(text)) {}
    LogMessage(std::string_view text) : m_text(QString::fromUtf8(text.data(), qsizetype(text.size()))) {}
    LogMessage(const std::string& text) : m_text(QString::fromStdString(text)) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The caller's location. `file` is the source-file identifier: the library or program folder, a slash
// and the file name ("LumaveilKit/AerialManager.cpp").
struct LogLocation {
    LogLocation(SourceLocation loc = SourceLocation::current());
    QString file;
    QString function;
    int line = 0;
};

// The log export could not run: an unsupported predicate, a bad argument, or a failing export tool.
class LogExportError : public Error {
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("LogExportError"); }
};

// The six level functions. The category forms replace the configured category for one line and may add a
// flow tag.
void logDebug(const LogMessage& message, LogLocation location = {});
void logInfo(const LogMessage& message, LogLocation location = {});
void logNotice(const LogMessage& message, LogLocation location = {});
void logWarn(const LogMessage& message, LogLocation location = {});
void logError(const LogMessage& message, LogLocation location = {});
void logCritical(const LogMessage& message, LogLocation location = {});

void logDebug(const LogMessage& message, const QString& category, const std::optional<QString>& flowID = {}, LogLocation location = {});
void logInfo(const LogMessage& message, const QString& category, const std::optional<QString>& flowID = {}, LogLocation location = {});
void logNotice(const LogMessage& message, const QString& category, const std::optional<QString>& flowID = {}, LogLocation location = {});
void logWarn(const LogMessage& message, const QString& category, const std::optional<QString>& flowID = {}, LogLocation location = {});
void logError(const LogMessage& message, const QString& category, const std::optional<QString>& flowID = {}, LogLocation location = {});
void logCritical(const LogMessage& message, const QString& category, const std::optional<QString>& flowID = {}, LogLocation location = {});

// Logs an error at level error, named by its type (see AppLogger::errorText).
void logError(const std::exception& error, LogLocation location = {});
void logError(const std::exception& error, const QString& category, const std::optional<QString>& flowID = {}, LogLocation location = {});

// Runs `operation`; an exception it throws is logged at level error and not passed on.
void catchAndLogErrors(const std::function<void()>& operation, LogLocation location = {});

// Replaces the level emoji of every line logged from the calling source file.
void registerLogEmoji(const QString& emoji, LogLocation location = {});
// The same for an explicit source-file identifier ("Folder/File.cpp").
void registerLogEmoji(const QString& emoji, const QString& file);

namespace AppLogger {

struct Configuration {
    QString subsystem;
    std::optional<QString> role;
    QString category = QStringLiteral("main");
};

enum class LogLevel { debug, info, notice, warning, error, critical };

// One source of lines for the export.
struct LogSource {
    std::optional<QString> subsystem;
    std::optional<QString> process;
};

// Subsystem used when the main bundle has no identifier.
inline constexpr const char* fallbackSubsystem = "com.tovrani.TovraniFoundation";

// Each argument that is present replaces its field; absent ones leave the field as it is.
void configure(const std::optional<QString>& subsystem = {}, const std::optional<QString>& role = {}, const std::optional<QString>& category = {});
Configuration configuration();
// The configuration a process starts with: the main bundle's identifier (or the fallback) and "main".
Configuration defaultConfiguration();
// Replaces the whole configuration, role included; for tests that must undo a configure().
void setConfigurationForTesting(const Configuration& configuration);

void registerEmoji(const QString& emoji, const QString& file);
std::optional<QString> emojiForFile(const QString& file);
// The level's own emoji; info has none.
std::optional<QString> levelEmoji(LogLevel level);

// The message the error form of logError writes.
QString errorText(const std::exception& error);

// The short name of a function from its full signature, as lines and the journal's CODE_FUNC carry it:
// "tovrani::Task<void> lumaveil::AerialManager::reconcile(QString)" is "AerialManager::reconcile", a
// free function is its bare name; a coroutine body and a lambda are named after their function.
QString shortFunctionName(const char* signature);

// The export predicate for a list of sources.
QString predicate(const QList<LogSource>& sources);

// Recent lines of the log that match `predicate`; with `maxEntries`, only the last that many lines.
QCoro::Task<QStringList> fetchLogs(QString predicate, int lastHours, std::optional<int> maxEntries = {});
// The same with a line limit that applies unless `fullOutput` is set.
QCoro::Task<QStringList> fetchLogs(QString predicate, int lastHours, int lineLimit, bool fullOutput);
QCoro::Task<QStringList> fetchMergedLogs(QList<LogSource> sources, int lastHours, std::optional<int> maxEntries = {});

// Splits export output into lines at every newline kind, dropping empty lines; undecodable UTF-8 gives none.
QStringList splitExportedLines(const QByteArray& output);

// Aliases used by components that name the logger directly.
inline void debug(const LogMessage& m, LogLocation l = {})
{
    logDebug(m, l);
}
inline void info(const LogMessage& m, LogLocation l = {})
{
    logInfo(m, l);
}
inline void notice(const LogMessage& m, LogLocation l = {})
{
    logNotice(m, l);
}
inline void warning(const LogMessage& m, LogLocation l = {})
{
    logWarn(m, l);
}
inline void error(const LogMessage& m, LogLocation l = {})
{
    logError(m, l);
}
inline void logError(const std::exception& e, LogLocation l = {})
{
    tovrani::logError(e, l);
}
inline void critical(const LogMessage& m, LogLocation l = {})
{
    logCritical(m, l);
}
inline void registerIcon(const QString& icon, LogLocation l = {})
{
    registerEmoji(icon, l.file);
}
inline void registerIcon(const QString& icon, const QString& file)
{
    registerEmoji(icon, file);
}

} // namespace AppLogger

} // namespace tovrani
