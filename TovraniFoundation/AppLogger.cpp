#include "TovraniFoundation/AppLogger.h"

#include <QHash>

#include <cstdio>
#include <mutex>

namespace tovrani {

namespace {

enum class Level { debug, info, notice, warning, error, critical };

std::mutex& lock()
{
    static std::mutex m;
    return m;
}

QHash<QString, QString>& fileEmoji()
{
    static QHash<QString, QString> table;
    return table;
}

QString levelEmoji(Level level)
{
    switch (level) {
    case Level::debug: return QStringLiteral("🐞");
    case Level::info: return {};
    case Level::notice: return QStringLiteral("📢");
    case Level::warning: return QStringLiteral("⚠️");
    case Level::error: return QStringLiteral("❌");
    case Level::critical: return QStringLiteral("🔥");
    }
    return {};
}

QString identifierFor(std::string_view path)
{
    // "LumaveilKit/Aerial/AerialManager.cpp" -> "LumaveilKit/AerialManager.cpp"
    const auto first = path.find('/');
    const auto last = path.rfind('/');
    if (first == std::string_view::npos)
        return QString::fromUtf8(path.data(), qsizetype(path.size()));
    const auto head = path.substr(0, first);
    const auto tail = path.substr(last + 1);
    return QString::fromUtf8(head.data(), qsizetype(head.size())) + QLatin1Char('/')
        + QString::fromUtf8(tail.data(), qsizetype(tail.size()));
}

void emit(Level level, const QString& message, const LogLocation& location)
{
    QString emoji = AppLogger::emojiForFile(location.file).value_or(levelEmoji(level));
    QString line = QStringLiteral("[main] ");
    if (!emoji.isEmpty()) {
        if (level == Level::info || level == Level::notice) {
            line += emoji + QLatin1Char(' ');
        } else {
            const QString fileName = location.file.section(QLatin1Char('/'), -1);
            line += emoji + QStringLiteral(" [") + fileName + QLatin1Char(':') + QString::number(location.line)
                + QStringLiteral("] ") + location.function + QLatin1Char(' ');
        }
    }
    line += message;
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

} // namespace

LogLocation::LogLocation(std::source_location loc)
    : file(identifierFor(loc.file_name()))
    , function(QString::fromUtf8(loc.function_name()))
    , line(int(loc.line()))
{
}

void logDebug(const LogMessage& m, LogLocation l) { emit(Level::debug, m.text(), l); }
void logInfo(const LogMessage& m, LogLocation l) { emit(Level::info, m.text(), l); }
void logNotice(const LogMessage& m, LogLocation l) { emit(Level::notice, m.text(), l); }
void logWarn(const LogMessage& m, LogLocation l) { emit(Level::warning, m.text(), l); }
void logError(const LogMessage& m, LogLocation l) { emit(Level::error, m.text(), l); }
void logCritical(const LogMessage& m, LogLocation l) { emit(Level::critical, m.text(), l); }
void logError(const std::exception& e, LogLocation l) { emit(Level::error, QString::fromUtf8(e.what()), l); }

void registerLogEmoji(const QString& emoji, LogLocation location) { AppLogger::registerEmoji(emoji, location.file); }

void AppLogger::registerEmoji(const QString& emoji, const QString& file)
{
    std::lock_guard guard(lock());
    fileEmoji().insert(file, emoji);
}

std::optional<QString> AppLogger::emojiForFile(const QString& file)
{
    std::lock_guard guard(lock());
    const auto it = fileEmoji().constFind(file);
    if (it == fileEmoji().constEnd())
        return std::nullopt;
    return *it;
}

} // namespace tovrani
