/*
 * Turns a log predicate into search terms and runs the journal search they describe, or spells the
 * same search as journalctl arguments. terms() is the shared entry: run() hands its result to
 * JournalReader on a pool thread, while journalMatches() and arguments() turn it into text. A
 * recursive-descent reader with one cursor does the parsing and reports the first problem it meets
 * as a LogExportError. The journal file list and the program path are process-wide settings behind
 * one mutex, and run() copies the file list before the pool work starts.
 */
#include "Platform/Log/LogExport.h"

#include <qcoro/qcorofuture.h>

#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Compared whole, after trimming, and not parsed: the reader knows no eventType term, so this text
// cannot be joined to others with OR.
const QString everything = QStringLiteral("eventType == logEvent");

// Guards both journalFileList() and programPath(). Those return bare references, so the caller
// must hold this lock for as long as it uses them.
std::mutex& programMutex()
{
    static std::mutex m;
    return m;
}

QStringList& journalFileList()
{
    static QStringList files;
    return files;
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

    std::vector<JournalTerm> terms()
    {
        skipSpaces();
        if (atEnd())
            fail(QStringLiteral("it is empty"));
        std::vector<JournalTerm> result = alternatives();
        skipSpaces();
        if (!atEnd())
            fail(QStringLiteral("unexpected text at position %1").arg(m_pos));
        return result;
    }

    // Public because journalMatches() reports through it too, which gives both the same wording
    // with the whole predicate quoted.
    [[noreturn]] void fail(const QString& reason) const
    {
        throw LogExportError(QStringLiteral("Unsupported log predicate \u201C%1\u201D: %2").arg(m_text, reason));
    }

private:
    // alternatives := primary (OR primary)*; primary := "(" alternatives ")" | comparison
    std::vector<JournalTerm> alternatives()
    {
        // Nested groups are flattened into one list in reading order. That loses nothing, because
        // OR is the sole operator.
        std::vector<JournalTerm> result;
        for (;;) {
            skipSpaces();
            std::vector<JournalTerm> next = primary();
            result.insert(result.end(), next.begin(), next.end());
            skipSpaces();
            if (!takeWord(QStringLiteral("OR")))
                return result;
        }
    }

    std::vector<JournalTerm> primary()
    {
        if (take(QLatin1Char('('))) {
            // Counts the parentheses open at this moment: the decrement below keeps siblings such
            // as (a) OR (b) at depth 1. The 33rd level open at once is refused, which bounds the
            // recursion.
            if (++m_depth > 32)
                fail(QStringLiteral("parentheses nest too deeply"));
            std::vector<JournalTerm> inner = alternatives();
            skipSpaces();
            if (!take(QLatin1Char(')')))
                fail(QStringLiteral("expected ) at position %1").arg(m_pos));
            --m_depth;
            return inner;
        }
        return {comparison()};
    }

    JournalTerm comparison()
    {
        JournalTerm result;
        if (takeWord(QStringLiteral("subsystem")))
            result.field = JournalTerm::Field::subsystem;
        else if (takeWord(QStringLiteral("process")))
            result.field = JournalTerm::Field::process;
        else
            fail(QStringLiteral("only subsystem and process can be matched (position %1)").arg(m_pos));
        skipSpaces();
        // The second = must directly follow the first. In `subsystem = "a"` the = at position 10
        // is consumed before the check fails, so the error names position 11.
        if (takeWord(QStringLiteral("BEGINSWITH")))
            result.prefix = true;
        else if (!take(QLatin1Char('=')) || !take(QLatin1Char('=')))
            fail(QStringLiteral("expected == or BEGINSWITH at position %1").arg(m_pos));
        skipSpaces();
        result.value = quoted();
        return result;
    }

    QString quoted()
    {
        if (!take(QLatin1Char('"')))
            fail(QStringLiteral("expected a quoted text at position %1").arg(m_pos));
        QString value;
        // Inside the quotes, parentheses, spaces and OR are plain text. Running off the end, also
        // right after a backslash, leaves the loop for the error below.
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
        // Case counts, and the word must end here: `subsystemx` is refused, while `subsystem==` is
        // accepted because = cannot continue a word. On failure the cursor stays put, so the
        // caller can try another word.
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

    // A reference, so the predicate must outlive the reader.
    const QString& m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

} // namespace

std::vector<JournalTerm> LogExport::terms(const QString& predicate)
{
    if (predicate.trimmed() == everything)
        return {};
    // The reader refuses an empty text, so an empty result from this function can only mean
    // everything.
    return PredicateReader(predicate).terms();
}

QStringList LogExport::journalMatches(const QString& predicate)
{
    QStringList result;
    for (const JournalTerm& term : terms(predicate)) {
        if (term.prefix)
            PredicateReader(predicate).fail(QStringLiteral("journalctl has no prefix match"));
        // journalctl joins matches on different fields with AND unless a + stands between them.
        if (!result.isEmpty())
            result.append(QStringLiteral("+"));
        result.append(QString::fromLatin1(term.field == JournalTerm::Field::subsystem ? "SUBSYSTEM=" : "SYSLOG_IDENTIFIER=") + term.value);
    }
    return result;
}

QStringList LogExport::arguments(const QString& predicate, int lastHours, std::optional<int> maxEntries)
{
    if (lastHours < 0)
        throw LogExportError(QStringLiteral("The number of hours to export must not be negative (%1).").arg(lastHours));
    // Zero passes both checks; only negative counts are refused.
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

// The parameters are taken by value so that the coroutine keeps its own copies while it is
// suspended.
QCoro::Task<QByteArray> LogExport::run(QString predicate, int lastHours, std::optional<int> maxEntries)
{
    // Parsing comes before the pool is involved, so a bad predicate starts no read. The lambda
    // below copies the query and does not depend on this frame.
    JournalQuery query{terms(predicate), lastHours, maxEntries, journalFiles()};
    // The journal is read on a pool thread; its error comes back as text (a future only carries
    // QExceptions) and is thrown here.
    QFuture<std::pair<QByteArray, std::optional<QString>>> reading = QtConcurrent::run([query]() -> std::pair<QByteArray, std::optional<QString>> {
        try {
            return {JournalReader::read(query), std::nullopt};
        } catch (const LogExportError& failure) {
            return {{}, failure.message()};
        } catch (const std::exception& failure) {
            return {{}, QString::fromUtf8(failure.what())};
        }
    });
    std::pair<QByteArray, std::optional<QString>> result = co_await reading;
    if (result.second)
        throw LogExportError(*result.second);
    co_return result.first;
}

QStringList LogExport::journalFiles()
{
    std::lock_guard guard(programMutex());
    return journalFileList();
}

void LogExport::setJournalFilesForTesting(const QStringList& files)
{
    std::lock_guard guard(programMutex());
    journalFileList() = files;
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
    // Walks back from the end, leaving out a final line feed because it closes the last line
    // instead of starting another. For "a\nb\nc\n" and 2, the walk starts at 5, meets line feeds
    // at indexes 3 and 1, and returns the text from index 2, "b\nc\n".
    qsizetype pos = output.size();
    if (output.endsWith('\n'))
        --pos;
    int seen = 0;
    while (pos > 0) {
        if (output.at(pos - 1) == '\n' && ++seen == count)
            return output.mid(pos);
        --pos;
    }
    // Fewer than `count` lines were found, so the whole output is the tail.
    return output;
}

} // namespace platform
