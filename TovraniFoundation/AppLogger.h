#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <source_location>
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
    LogLocation(std::source_location loc = std::source_location::current());
    QString file;
    QString function;
    int line = 0;
};

void logDebug(const LogMessage& message, LogLocation location = {});
void logInfo(const LogMessage& message, LogLocation location = {});
void logNotice(const LogMessage& message, LogLocation location = {});
void logWarn(const LogMessage& message, LogLocation location = {});
void logError(const LogMessage& message, LogLocation location = {});
void logError(const std::exception& error, LogLocation location = {});
void logCritical(const LogMessage& message, LogLocation location = {});

// Replaces the level emoji of every line logged from the calling source file.
void registerLogEmoji(const QString& emoji, LogLocation location = {});

namespace AppLogger {
// Aliases used by components that name the logger directly.
inline void debug(const LogMessage& m, LogLocation l = {}) { logDebug(m, l); }
inline void info(const LogMessage& m, LogLocation l = {}) { logInfo(m, l); }
inline void notice(const LogMessage& m, LogLocation l = {}) { logNotice(m, l); }
inline void warning(const LogMessage& m, LogLocation l = {}) { logWarn(m, l); }
inline void error(const LogMessage& m, LogLocation l = {}) { logError(m, l); }
inline void logError(const std::exception& e, LogLocation l = {}) { tovrani::logError(e, l); }
inline void critical(const LogMessage& m, LogLocation l = {}) { logCritical(m, l); }
void registerEmoji(const QString& emoji, const QString& file);
inline void registerIcon(const QString& icon, LogLocation l = {}) { registerEmoji(icon, l.file); }
std::optional<QString> emojiForFile(const QString& file);
} // namespace AppLogger

} // namespace tovrani
