/*
 * Exports entries of the systemd journal as lines of text, oldest first. The journal is opened,
 * narrowed by the query's terms and walked backwards from its newest entry, so that the time bound
 * or the line limit can end the walk early; the collected lines are then joined in reverse. Exact
 * terms are left to the journal itself, while a query with a prefix term is tested here, entry by
 * entry. A failure to open, match or step through the journal is thrown as a LogExportError.
 */
#include "Platform/Log/JournalReader.h"

#include "Platform/Log/LogExport.h"

#include <QDateTime>
#include <QFile>

#include <systemd/sd-journal.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <algorithm>

namespace platform {

namespace {

// The sd-journal calls return a negative errno, which is turned round for strerror: -2 becomes 2,
// "No such file or directory".
[[noreturn]] void fail(const QString& what, int error)
{
    throw LogExportError(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(-error))));
}

struct JournalCloser {
    void operator()(sd_journal* journal) const { sd_journal_close(journal); }
};
using Journal = std::unique_ptr<sd_journal, JournalCloser>;

const char* fieldName(JournalTerm::Field field)
{
    return field == JournalTerm::Field::subsystem ? "SUBSYSTEM" : "SYSLOG_IDENTIFIER";
}

// The value of FIELD in the current entry, without "FIELD=".
std::optional<std::string_view> field(sd_journal* journal, const char* name)
{
    const void* data = nullptr;
    size_t length = 0;
    if (sd_journal_get_data(journal, name, &data, &length) < 0)
        return std::nullopt;
    const std::string_view whole(static_cast<const char*>(data), length);
    // The journal returns the name together with the value. For "SYSLOG_IDENTIFIER=cron" the skip
    // is 17 + 1 = 18, which leaves "cron".
    const size_t skip = std::strlen(name) + 1;
    return whole.size() >= skip ? whole.substr(skip) : std::string_view();
}

// The terms are alternatives, so the first one that fits decides. An entry that lacks a term's
// field cannot fit that term.
bool matches(sd_journal* journal, const std::vector<JournalTerm>& terms, const std::vector<QByteArray>& values)
{
    std::optional<std::string_view> subsystem;
    std::optional<std::string_view> process;
    bool readSubsystem = false;
    bool readProcess = false;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const JournalTerm& term = terms[i];
        std::optional<std::string_view>& value = term.field == JournalTerm::Field::subsystem ? subsystem : process;
        bool& read = term.field == JournalTerm::Field::subsystem ? readSubsystem : readProcess;
        if (!read) {
            value = field(journal, fieldName(term.field));
            read = true;
        }
        if (!value)
            continue;
        const std::string_view wanted(values[i].constData(), std::size_t(values[i].size()));
        // substr stops at the end of the value, so a value shorter than the prefix compares as
        // unequal. The prefix "app." accepts "app.ui" but not "app".
        if (term.prefix ? value->substr(0, wanted.size()) == wanted : *value == wanted)
            return true;
    }
    return false;
}

QByteArray lineFor(sd_journal* journal, uint64_t realtime)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(realtime / 1000), Qt::LocalTime);
    const int offset = local.offsetFromUtc();
    QByteArray line = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    // The date comes from milliseconds, the fraction from the original microseconds. It is padded
    // to six digits: 42 microseconds give ".000042".
    line += '.' + QByteArray::number(qulonglong(realtime % 1000000)).rightJustified(6, '0');
    // The sign is written apart from the digits, so both divisions work on the absolute offset:
    // -12600 seconds give "-", 03 and 30, that is "-0330".
    line += QStringLiteral("%1%2%3")
                .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'))
                .toLatin1();
    const auto host = field(journal, "_HOSTNAME");
    line += ' ';
    line += host ? QByteArray(host->data(), qsizetype(host->size())) : QByteArrayLiteral("localhost");
    line += ' ';
    const auto identifier = field(journal, "SYSLOG_IDENTIFIER");
    // An entry without an identifier is named after its command, and after "unknown" if it has
    // neither.
    const auto command = identifier ? identifier : field(journal, "_COMM");
    line += command ? QByteArray(command->data(), qsizetype(command->size())) : QByteArrayLiteral("unknown");
    if (const auto pid = field(journal, "SYSLOG_PID") ? field(journal, "SYSLOG_PID") : field(journal, "_PID"))
        line += '[' + QByteArray(pid->data(), qsizetype(pid->size())) + ']';
    line += ": ";
    if (const auto message = field(journal, "MESSAGE"))
        line += QByteArray(message->data(), qsizetype(message->size()));
    line += '\n';
    return line;
}

} // namespace

QByteArray JournalReader::read(const JournalQuery& query)
{
    if (query.lastHours < 0)
        throw LogExportError(QStringLiteral("The number of hours to export must not be negative (%1).").arg(query.lastHours));
    if (query.maxLines && *query.maxLines < 0)
        throw LogExportError(QStringLiteral("The number of lines to export must not be negative (%1).").arg(*query.maxLines));
    // The walk checks the limit only after adding a line, so a limit of 0 has to be settled here
    // or it would yield one line.
    if (query.maxLines && *query.maxLines == 0)
        return {};

    sd_journal* opened = nullptr;
    int result = 0;
    if (query.files.isEmpty()) {
        result = sd_journal_open(&opened, SD_JOURNAL_LOCAL_ONLY);
    } else {
        // `paths` only points into the byte arrays of `names`, so `names` must last until the
        // journal is open. The null pointer added at the end marks the end of the list.
        std::vector<QByteArray> names;
        for (const QString& file : query.files)
            names.push_back(QFile::encodeName(file));
        std::vector<const char*> paths;
        for (const QByteArray& name : names)
            paths.push_back(name.constData());
        paths.push_back(nullptr);
        result = sd_journal_open_files(&opened, paths.data(), 0);
    }
    if (result < 0)
        fail(QStringLiteral("Could not open the journal"), result);
    // From here on the journal is closed on every way out, including the exceptions thrown by
    // fail.
    const Journal journal(opened);

    // Exact terms narrow the journal's own index; with any prefix term every entry is looked at.
    const bool anyPrefix = std::any_of(query.terms.begin(), query.terms.end(), [](const JournalTerm& t) { return t.prefix; });
    // Same order and length as query.terms, because both the matches below and the prefix test
    // pair them by index.
    std::vector<QByteArray> values;
    for (const JournalTerm& term : query.terms)
        values.push_back(term.value.toUtf8());
    if (!anyPrefix) {
        for (std::size_t i = 0; i < query.terms.size(); ++i) {
            const QByteArray match = QByteArray(fieldName(query.terms[i].field)) + '=' + values[i];
            // The disjunction makes the terms alternatives. Without it the journal would require a
            // subsystem term and an identifier term to hold for the same entry. With no terms no
            // match is added, and every entry qualifies.
            if (i > 0 && (result = sd_journal_add_disjunction(journal.get())) < 0)
                fail(QStringLiteral("Could not match the journal"), result);
            if ((result = sd_journal_add_match(journal.get(), match.constData(), std::size_t(match.size()))) < 0)
                fail(QStringLiteral("Could not match the journal"), result);
        }
    }

    // The journal counts in microseconds: 2 hours are 7,200,000 ms, taken from the present time
    // and multiplied by 1000.
    const uint64_t since = uint64_t(QDateTime::currentMSecsSinceEpoch() - qint64(query.lastHours) * 3600 * 1000) * 1000;
    // This only places the cursor after the last entry; the first sd_journal_previous then steps
    // onto it.
    if ((result = sd_journal_seek_tail(journal.get())) < 0)
        fail(QStringLiteral("Could not read the journal"), result);
    QList<QByteArray> newestFirst;
    for (;;) {
        result = sd_journal_previous(journal.get());
        if (result < 0)
            fail(QStringLiteral("Could not read the journal"), result);
        if (result == 0)
            break;
        uint64_t realtime = 0;
        // An entry whose time cannot be read is left out instead of failing the whole export.
        if (sd_journal_get_realtime_usec(journal.get(), &realtime) < 0)
            continue;
        if (realtime < since)
            break;
        if (anyPrefix && !matches(journal.get(), query.terms, values))
            continue;
        newestFirst.append(lineFor(journal.get(), realtime));
        // Only lines that passed the filter are counted, so the limit keeps the newest matching
        // entries.
        if (query.maxLines && newestFirst.size() >= *query.maxLines)
            break;
    }
    QByteArray output;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        output += *it;
    return output;
}

} // namespace platform
