#include "Platform/Log/LogExport.h"

#include <qcoro/qcoroprocess.h>

#include <QProcess>

#include <chrono>
#include <memory>
#include <mutex>

namespace platform {

namespace {

const QString everything = QStringLiteral("eventType == logEvent");
constexpr auto exportTimeout = std::chrono::minutes(5);

std::mutex& programMutex()
{
    static std::mutex m;
    return m;
}

QString& programPath()
{
    static QString path = QStringLiteral("/usr/bin/journalctl");
    return path;
}

// A small recursive-descent reader of the predicate subset.
class PredicateReader {
public:
    explicit PredicateReader(const QString& text) : m_text(text) {}

    QStringList matches()
    {
        QStringList result;
        skipSpaces();
        if (atEnd())
            fail(QStringLiteral("it is empty"));
        for (;;) {
            if (!result.isEmpty())
                result.append(QStringLiteral("+"));
            result.append(term());
            skipSpaces();
            if (atEnd())
                return result;
            if (!takeWord(QStringLiteral("OR")))
                fail(QStringLiteral("expected OR at position %1").arg(m_pos));
            skipSpaces();
        }
    }

private:
    QString term()
    {
        const bool parenthesised = take(QLatin1Char('('));
        skipSpaces();
        QString field;
        if (takeWord(QStringLiteral("subsystem")))
            field = QStringLiteral("SUBSYSTEM");
        else if (takeWord(QStringLiteral("process")))
            field = QStringLiteral("SYSLOG_IDENTIFIER");
        else
            fail(QStringLiteral("only subsystem and process can be matched (position %1)").arg(m_pos));
        skipSpaces();
        if (!take(QLatin1Char('=')) || !take(QLatin1Char('=')))
            fail(QStringLiteral("expected == at position %1").arg(m_pos));
        skipSpaces();
        const QString value = quoted();
        skipSpaces();
        if (parenthesised && !take(QLatin1Char(')')))
            fail(QStringLiteral("expected ) at position %1").arg(m_pos));
        return field + QLatin1Char('=') + value;
    }

    QString quoted()
    {
        if (!take(QLatin1Char('"')))
            fail(QStringLiteral("expected a quoted text at position %1").arg(m_pos));
        QString value;
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"'))
                return value;
            if (c == QLatin1Char('\\')) {
                if (atEnd())
                    break;
                const QChar escaped = m_text.at(m_pos++);
                if (escaped != QLatin1Char('\\') && escaped != QLatin1Char('"'))
                    fail(QStringLiteral("unsupported escape \\%1").arg(escaped));
                value.append(escaped);
            } else {
                value.append(c);
            }
        }
        fail(QStringLiteral("a quoted text is not closed"));
    }

    bool takeWord(const QString& word)
    {
        if (!QStringView(m_text).mid(m_pos).startsWith(word))
            return false;
        const qsizetype end = m_pos + word.size();
        if (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_')))
            return false;
        m_pos = end;
        return true;
    }

    bool take(QChar c)
    {
        if (atEnd() || m_text.at(m_pos) != c)
            return false;
        ++m_pos;
        return true;
    }

    void skipSpaces()
    {
        while (!atEnd() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    [[noreturn]] void fail(const QString& reason) const
    {
        throw LogExportError(QStringLiteral("Unsupported log predicate \u201C%1\u201D: %2").arg(m_text, reason));
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

QStringList LogExport::journalMatches(const QString& predicate)
{
    if (predicate.trimmed() == everything)
        return {};
    return PredicateReader(predicate).matches();
}

QStringList LogExport::arguments(const QString& predicate, int lastHours, std::optional<int> maxEntries)
{
    if (lastHours < 0)
        throw LogExportError(QStringLiteral("The number of hours to export must not be negative (%1).").arg(lastHours));
    if (maxEntries && *maxEntries < 0)
        throw LogExportError(QStringLiteral("The number of lines to export must not be negative (%1).").arg(*maxEntries));
    QStringList args{
        QStringLiteral("--no-pager"),
        QStringLiteral("--quiet"),
        QStringLiteral("--all"),
        QStringLiteral("--output=short-iso-precise"),
        QStringLiteral("--since=-%1h").arg(lastHours),
    };
    if (maxEntries)
        args.append(QStringLiteral("--lines=%1").arg(*maxEntries));
    args.append(journalMatches(predicate));
    return args;
}

QCoro::Task<QByteArray> LogExport::run(QString predicate, int lastHours, std::optional<int> maxEntries)
{
    const QStringList args = arguments(predicate, lastHours, maxEntries);
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProgram(program());
    process->setArguments(args);
    process->start(QIODevice::ReadOnly);
    // Starting is quick (fork and exec); waiting for it directly also sees a program that cannot start,
    // which the awaitable form misses until its timeout.
    if (!process->waitForStarted(10000))
        throw LogExportError(QStringLiteral("Could not start %1: %2").arg(process->program(), process->errorString()));
    const bool finished = co_await qCoro(*process).waitForFinished(exportTimeout);
    if (!finished) {
        process->kill();
        process->waitForFinished();
        throw LogExportError(QStringLiteral("%1 did not finish in time.").arg(process->program()));
    }
    QByteArray output = process->readAll();
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        const QString detail = QString::fromUtf8(output).trimmed().section(QLatin1Char('\n'), -3);
        throw LogExportError(QStringLiteral("%1 failed (exit code %2)%3")
                                 .arg(process->program())
                                 .arg(process->exitCode())
                                 .arg(detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + detail));
    }
    if (maxEntries)
        output = tailLines(output, *maxEntries);
    co_return output;
}

QString LogExport::program()
{
    std::lock_guard guard(programMutex());
    return programPath();
}

void LogExport::setProgram(const QString& path)
{
    std::lock_guard guard(programMutex());
    programPath() = path;
}

QByteArray LogExport::tailLines(const QByteArray& output, int count)
{
    if (count <= 0 || output.isEmpty())
        return {};
    qsizetype pos = output.size();
    if (output.endsWith('\n'))
        --pos;
    int seen = 0;
    while (pos > 0) {
        if (output.at(pos - 1) == '\n' && ++seen == count)
            return output.mid(pos);
        --pos;
    }
    return output;
}

} // namespace platform
