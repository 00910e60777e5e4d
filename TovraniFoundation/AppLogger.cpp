/*
 * Turns log calls into one formatted line each and hands them to the platform's log sink, and
 * reads exported logs back as lists of lines. A call site arrives as a LogLocation with a
 * shortened file and function name; the log functions pass it to emitLine(), which adds the
 * configured role and category, the flow and an emoji. Configuration and per-file emoji live in
 * one process-wide state behind a mutex, and the configuration is created on first use. For
 * reading, log sources become a predicate, the export runs as a coroutine, and its output is split
 * into lines.
 */
#include "TovraniFoundation/AppLogger.h"

#include "Platform/Log/LogExport.h"
#include "Platform/Log/LogSink.h"
#include "TovraniFoundation/Bundle.h"

#include <QHash>
#include <QStringDecoder>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <typeinfo>

namespace tovrani {

using AppLogger::Configuration;
using AppLogger::LogLevel;

namespace {

// The mutex guards both other members. The configuration stays empty until somebody reads or
// changes it, so the main bundle is not asked for its identifier before that.
struct LoggerState {
    std::mutex mutex;
    std::optional<Configuration> configuration;
    QHash<QString, QString> fileEmoji;
};

// Never destroyed: objects that outlive main() (static suites, singletons) may still log as they go.
LoggerState& state()
{
    static auto* s = new LoggerState;
    return *s;
}

// Copies the configuration, creating it on first use. The caller holds the lock.
Configuration& configurationLocked(LoggerState& s)
{
    // defaultConfiguration() runs with the lock held here. The mutex is not recursive, so nothing
    // it calls may log or ask for the configuration, or the thread would wait for itself.
    if (!s.configuration)
        s.configuration = AppLogger::defaultConfiguration();
    return *s.configuration;
}

platform::LogPriority priorityOf(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return platform::LogPriority::debug;
    case LogLevel::info: return platform::LogPriority::info;
    case LogLevel::notice: return platform::LogPriority::notice;
    case LogLevel::warning: return platform::LogPriority::warning;
    case LogLevel::error: return platform::LogPriority::error;
    case LogLevel::critical: return platform::LogPriority::critical;
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about a level that was added and forgotten.
    return platform::LogPriority::info;
}

QString identifierFor(std::string_view path)
{
    // "LumaveilKit/Aerial/AerialManager.cpp" -> "LumaveilKit/AerialManager.cpp"; a path relative to the
    // build folder ("../../LumaveilKit/…", as compiler caches hand it on) names the same file.
    while (path.starts_with("../") || path.starts_with("./"))
        path.remove_prefix(path.find('/') + 1);
    // Only the first folder and the file name are kept, so files of the same name under one top
    // folder share an identifier, and with it an emoji. A path without a slash, such as
    // "main.cpp", is returned whole.
    const auto first = path.find('/');
    const auto last = path.rfind('/');
    if (first == std::string_view::npos)
        return QString::fromUtf8(path.data(), qsizetype(path.size()));
    const auto head = path.substr(0, first);
    const auto tail = path.substr(last + 1);
    return QString::fromUtf8(head.data(), qsizetype(head.size())) + QLatin1Char('/') + QString::fromUtf8(tail.data(), qsizetype(tail.size()));
}

// With role "agent", category "net", flow "7" and the default emoji, an error reads
// "[agent][net][flow:7] ❌ [A.cpp:12] B::f text"; an info line from the same place reads
// "[agent][net][flow:7] text". A category that is given but empty replaces the configured one and
// leaves its brackets out.
void emitLine(LogLevel level, const std::optional<QString>& explicitCategory, const std::optional<QString>& flowID, const QString& message,
    const LogLocation& location)
{
    // A copy, taken under the lock and used after it is released: emojiForFile() below locks the
    // same mutex, and the sink is called without holding it.
    Configuration configuration = AppLogger::configuration();
    const QString category = explicitCategory.value_or(configuration.category);
    const QString emoji = AppLogger::emojiForFile(location.file).value_or(AppLogger::levelEmoji(level).value_or(QString()));

    QString line;
    if (configuration.role && !configuration.role->isEmpty())
        line += QLatin1Char('[') + *configuration.role + QLatin1Char(']');
    if (!category.isEmpty())
        line += QLatin1Char('[') + category + QLatin1Char(']');
    if (flowID && !flowID->isEmpty())
        line += QStringLiteral("[flow:") + *flowID + QLatin1Char(']');
    if (!line.isEmpty())
        line += QLatin1Char(' ');

    // The source location hangs on the emoji. A file registered with an empty emoji also overrides
    // the level's one, so its warnings and errors lose the location in the text, though the record
    // still carries it.
    if (!emoji.isEmpty()) {
        if (level == LogLevel::info || level == LogLevel::notice) {
            line += emoji + QLatin1Char(' ');
        } else {
            const QString fileName = location.file.section(QLatin1Char('/'), -1);
            line += emoji + QStringLiteral(" [") + fileName + QLatin1Char(':') + QString::number(location.line) + QStringLiteral("] ")
                    + location.function + QLatin1Char(' ');
        }
    }
    line += message;

    const auto sink = platform::logSink();
    const auto priority = priorityOf(level);
    if (!sink->isEnabled(priority))
        return;
    // The record holds the parts separately next to the finished line, so the sink gets file, line
    // and function also for info lines, whose text leaves them out.
    sink->write(platform::LogRecord{configuration.subsystem, category, location.file, location.line, location.function, priority, line});
}

QString demangledName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter. If it fails,
    // the mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && name)
        return QString::fromUtf8(name.get());
    return QString::fromUtf8(type.name());
}

QString escaped(QString text)
{
    // Backslashes have to come first: the other way round, the backslash put before a quote would
    // itself be doubled and the quote would end the string again.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return text;
}

} // namespace

// The same shortening serves log calls and registerLogEmoji(), which is why the file of a
// registration matches that of later messages.
LogLocation::LogLocation(SourceLocation loc)
    : file(identifierFor(loc.file_name()))
    , function(AppLogger::shortFunctionName(loc.function_name()))
    , line(int(loc.line()))
{
}

// The overloads without a category pass empty optionals, so emitLine() falls back to the
// configured category and writes no flow.
void logDebug(const LogMessage& m, LogLocation l)
{
    emitLine(LogLevel::debug, {}, {}, m.text(), l);
}
void logInfo(const LogMessage& m, LogLocation l)
{
    emitLine(LogLevel::info, {}, {}, m.text(), l);
}
void logNotice(const LogMessage& m, LogLocation l)
{
    emitLine(LogLevel::notice, {}, {}, m.text(), l);
}
void logWarn(const LogMessage& m, LogLocation l)
{
    emitLine(LogLevel::warning, {}, {}, m.text(), l);
}
void logError(const LogMessage& m, LogLocation l)
{
    emitLine(LogLevel::error, {}, {}, m.text(), l);
}
void logCritical(const LogMessage& m, LogLocation l)
{
    emitLine(LogLevel::critical, {}, {}, m.text(), l);
}

// Here the category is always present for emitLine(), so even an empty string wins over the
// configured one.
void logDebug(const LogMessage& m, const QString& c, const std::optional<QString>& f, LogLocation l)
{
    emitLine(LogLevel::debug, c, f, m.text(), l);
}
void logInfo(const LogMessage& m, const QString& c, const std::optional<QString>& f, LogLocation l)
{
    emitLine(LogLevel::info, c, f, m.text(), l);
}
void logNotice(const LogMessage& m, const QString& c, const std::optional<QString>& f, LogLocation l)
{
    emitLine(LogLevel::notice, c, f, m.text(), l);
}
void logWarn(const LogMessage& m, const QString& c, const std::optional<QString>& f, LogLocation l)
{
    emitLine(LogLevel::warning, c, f, m.text(), l);
}
void logError(const LogMessage& m, const QString& c, const std::optional<QString>& f, LogLocation l)
{
    emitLine(LogLevel::error, c, f, m.text(), l);
}
void logCritical(const LogMessage& m, const QString& c, const std::optional<QString>& f, LogLocation l)
{
    emitLine(LogLevel::critical, c, f, m.text(), l);
}

void logError(const std::exception& e, LogLocation l)
{
    emitLine(LogLevel::error, {}, {}, AppLogger::errorText(e), l);
}

void logError(const std::exception& e, const QString& c, const std::optional<QString>& f, LogLocation l)
{
    emitLine(LogLevel::error, c, f, AppLogger::errorText(e), l);
}

// Errors end here: the caller goes on as if the operation had returned. An empty function throws
// std::bad_function_call inside the try and is logged like the rest. The location handed in is
// logged, not this function's own.
void catchAndLogErrors(const std::function<void()>& operation, LogLocation location)
{
    try {
        operation();
    } catch (const std::exception& error) {
        // Caught by reference, the error keeps its real type, which errorText() needs for the name
        // it prints.
        logError(error, location);
    } catch (...) {
        logError(LogMessage("Unknown exception: an exception that is not a std::exception was thrown"), location);
    }
}

void registerLogEmoji(const QString& emoji, LogLocation location)
{
    AppLogger::registerEmoji(emoji, location.file);
}

// The file has to be in the shortened form, such as "LumaveilKit/AerialManager.cpp", because
// messages are looked up under that key; a full path would never match.
void registerLogEmoji(const QString& emoji, const QString& file)
{
    AppLogger::registerEmoji(emoji, file);
}

namespace AppLogger {

// An absent argument leaves its field alone, while an empty string overwrites it. configure({},
// "agent", {}) changes the role and nothing else.
void configure(const std::optional<QString>& subsystem, const std::optional<QString>& role, const std::optional<QString>& category)
{
    auto& s = state();
    std::lock_guard guard(s.mutex);
    Configuration& configuration = configurationLocked(s);
    if (subsystem)
        configuration.subsystem = *subsystem;
    if (role)
        configuration.role = *role;
    if (category)
        configuration.category = *category;
}

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// `text` without its template argument lists.
QString withoutTemplateArguments(const QString& text)
{
    // "Box<QList<int>>::put" becomes "Box::put". The depth never falls below zero, so a stray '>'
    // does not swallow the text after it.
    QString result;
    int depth = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>'))
            depth = std::max(0, depth - 1);
        else if (depth == 0)
            result += c;
    }
    return result;
}

} // namespace

QString shortFunctionName(const char* signature)
{
    // "void tovrani::Manager::load(int)" gives "Manager::load", and "int main()" gives "main".
    // What follows the parameter list, such as const, is dropped.
    QString text = QString::fromUtf8(signature);
    // GCC names a coroutine body after its frame: "R f(f(args)::_ZN…Frame*)".
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype frame = text.indexOf(QLatin1String("::_Z"));
    if (open >= 0 && frame > open && text.endsWith(QLatin1String(".Frame*)")))
        text = text.mid(open + 1, frame - open - 1);
    // The parentheses of this marker would be taken for the start of the parameter list, so they
    // are swapped for braces; the marker is left out of the result further down.
    text.replace(QLatin1String("(anonymous namespace)"), QLatin1String("{anonymous}"));

    // The name ends at the parameter list, the first parenthesis outside template arguments, and starts
    // after the return type's last space.
    qsizetype start = 0;
    qsizetype end = -1;
    qsizetype symbol = -1; // where an operator's name begins, kept as it is
    // Spaces and parentheses count only outside angle brackets, so in "std::function<void (int)>
    // A::f(int)" neither ends the search too early.
    int depth = 0;
    for (qsizetype i = 0; i < text.size() && end < 0; ++i) {
        const QChar c = text[i];
        if (depth == 0 && text.mid(i, 8) == QLatin1String("operator") && (i == 0 || !isIdentifierChar(text[i - 1]))
            && (i + 8 >= text.size() || !isIdentifierChar(text[i + 8]))) {
            // Operators are handled before the bracket counting, as the '<' in "operator<" opens
            // no template list. For "A::operator()(int)" the first "()" belongs to the name and is
            // skipped; in "A::operator bool()" the space stays part of it.
            qsizetype j = i + 8;
            if (text.mid(j, 2) == QLatin1String("()"))
                j += 2;
            while (j < text.size() && text[j] != QLatin1Char('('))
                ++j;
            symbol = i;
            end = j;
        } else if (c == QLatin1Char('<')) {
            ++depth;
        } else if (c == QLatin1Char('>')) {
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && c == QLatin1Char('(')) {
            end = i;
        } else if (depth == 0 && c == QLatin1Char(' ')) {
            start = i + 1;
        }
    }
    // Without a parameter list there is nothing to cut by, so the whole text is returned.
    if (end < 0)
        return text.trimmed();
    const qsizetype plainEnd = symbol >= 0 ? symbol : end;
    QStringList parts;
    for (const QString& part : withoutTemplateArguments(text.mid(start, plainEnd - start)).split(QLatin1String("::")))
        if (!part.isEmpty() && part != QLatin1String("{anonymous}"))
            parts << part;
    if (symbol >= 0)
        parts << text.mid(symbol, end - symbol).trimmed();
    if (parts.isEmpty())
        return text.trimmed();
    // The last two parts are enough to tell class and method: "a::b::C::d" becomes "C::d".
    return parts.mid(std::max<qsizetype>(0, parts.size() - 2)).join(QLatin1String("::"));
}

Configuration configuration()
{
    auto& s = state();
    std::lock_guard guard(s.mutex);
    // The returned copy is made before the guard lets go, so another thread cannot change the
    // strings halfway.
    return configurationLocked(s);
}

// Builds a new value on each call and stores nothing. Role and category keep the defaults of the
// type; only the subsystem is filled in, from the main bundle or the fallback.
Configuration defaultConfiguration()
{
    Configuration configuration;
    configuration.subsystem = Bundle::main().identifier().value_or(QString::fromLatin1(fallbackSubsystem));
    return configuration;
}

void setConfigurationForTesting(const Configuration& configuration)
{
    auto& s = state();
    std::lock_guard guard(s.mutex);
    s.configuration = configuration;
}

void registerEmoji(const QString& emoji, const QString& file)
{
    auto& s = state();
    std::lock_guard guard(s.mutex);
    // A second registration for the same file replaces the first.
    s.fileEmoji.insert(file, emoji);
}

std::optional<QString> emojiForFile(const QString& file)
{
    auto& s = state();
    std::lock_guard guard(s.mutex);
    const auto it = s.fileEmoji.constFind(file);
    if (it == s.fileEmoji.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> levelEmoji(LogLevel level)
{
    // The level's number is the index, so the entries have to stay in the order of LogLevel. Info
    // has none, which keeps its lines free of a mark. Like the state, the table is never freed,
    // for messages logged after main().
    static const auto* table = new std::array<std::optional<QString>, 6>{
        QStringLiteral("\U0001F41E"), // lady beetle
        std::nullopt,
        QStringLiteral("\U0001F4E2"),   // loudspeaker
        QStringLiteral("\u26A0\uFE0F"), // warning sign
        QStringLiteral("\u274C"),       // cross mark
        QStringLiteral("\U0001F525"),   // fire
    };
    return (*table)[size_t(level)];
}

QString errorText(const std::exception& error)
{
    const auto* ours = dynamic_cast<const Error*>(&error);
    // typeid on a reference to a polymorphic type gives the thrown type, not std::exception.
    const QString typeName = ours ? ours->typeName() : demangledName(typeid(error));
    const QString plain = QString::fromUtf8(error.what());
    // A std::runtime_error with the text "disk full" has no separate localized description and
    // reads "std::runtime_error: disk full – disk full".
    const QString localized = ours ? ours->localizedDescription() : plain;
    if (plain != typeName)
        return typeName + QStringLiteral(": ") + plain + QStringLiteral(" \u2013 ") + localized;

    // The error's description is only its type name: describe it as a domain and code instead.
    QString domain = typeName;
    // Code 0 and the type name as domain stand unless the error is a std::system_error, which
    // brings its own category, value and message.
    int code = 0;
    QString message = localized;
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        domain = QString::fromUtf8(system->code().category().name());
        code = system->code().value();
        message = QString::fromStdString(system->code().message());
    }
    const QString quoted = message.isEmpty() ? QStringLiteral("\"(null)\"") : QLatin1Char('"') + message + QLatin1Char('"');
    return typeName + QStringLiteral(": Error Domain=%1 Code=%2 %3").arg(domain).arg(code).arg(quoted);
}

QString predicate(const QList<LogSource>& sources)
{
    // A source with both a subsystem and a process adds two separate terms, so it matches either
    // one and does not narrow the search. Subsystem "a" and process "b" give (subsystem == "a") OR
    // (process == "b").
    QStringList terms;
    for (const LogSource& source : sources) {
        if (source.subsystem && !source.subsystem->isEmpty())
            terms.append(QStringLiteral("subsystem == \"%1\"").arg(escaped(*source.subsystem)));
        if (source.process && !source.process->isEmpty())
            terms.append(QStringLiteral("process == \"%1\"").arg(escaped(*source.process)));
    }
    if (terms.isEmpty())
        return QStringLiteral("eventType == logEvent");
    for (QString& term : terms)
        term = QLatin1Char('(') + term + QLatin1Char(')');
    return terms.join(QStringLiteral(" OR "));
}

QStringList splitExportedLines(const QByteArray& output)
{
    if (output.isEmpty())
        return {};
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(output);
    // One invalid UTF-8 sequence discards the whole output, not just its line.
    if (decoder.hasError() || text.isEmpty())
        return {};
    QStringList lines;
    qsizetype start = 0;
    // The loop runs one step past the last character, which counts as a break, so a final line
    // without a newline is kept. Empty pieces are dropped: in "a\r\nb" nothing lies between the
    // two breaks, and the result is "a" and "b".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atBreak = i == text.size() || [c = text.at(i).unicode()] {
            return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
        }();
        if (!atBreak)
            continue;
        if (i > start)
            lines.append(text.mid(start, i - start));
        start = i + 1;
    }
    return lines;
}

// The predicate is taken by value because the coroutine may be suspended after the caller's string
// is gone. A failed export is rethrown as this namespace's own LogExportError, so callers need not
// know the platform's type.
QCoro::Task<QStringList> fetchLogs(QString predicate, int lastHours, std::optional<int> maxEntries)
{
    QByteArray output;
    try {
        output = co_await platform::LogExport::run(std::move(predicate), lastHours, maxEntries);
    } catch (const platform::LogExportError& error) {
        throw LogExportError(error.message());
    }
    co_return splitExportedLines(output);
}

QCoro::Task<QStringList> fetchLogs(QString predicate, int lastHours, int lineLimit, bool fullOutput)
{
    // fullOutput lifts the limit altogether, and lineLimit is then ignored.
    const std::optional<int> maxEntries = fullOutput ? std::nullopt : std::optional<int>(lineLimit);
    co_return co_await fetchLogs(std::move(predicate), lastHours, maxEntries);
}

QCoro::Task<QStringList> fetchMergedLogs(QList<LogSource> sources, int lastHours, std::optional<int> maxEntries)
{
    // All sources go into one export, so maxEntries limits the merged result and not each source
    // by itself.
    QString merged = predicate(sources);
    co_return co_await fetchLogs(std::move(merged), lastHours, maxEntries);
}

} // namespace AppLogger

} // namespace tovrani
