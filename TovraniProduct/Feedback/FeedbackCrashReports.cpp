/*
 * Finds this app's own crash reports on disk and turns them into attachments for new feedback.
 * attachments() hands a copy of the collector to a worker, where collectAttachments() lists the
 * files, reads and parses the most recently modified ones, sorts them by crash date and picks from
 * them within the limits. readReportData() and parseHeader() answer with nullopt for whatever does
 * not fit, so a bad file is skipped without an error. matchesIdentity() decides whether a report
 * belongs to this app. Collecting changes no member, so the copy needs no lock.
 */
#include "TovraniProduct/Feedback/FeedbackCrashReports.h"

#include "Analytics/CrashReporter.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace tovrani {

namespace {

// A file that has been listed but not opened; the date is its modification time.
struct Candidate {
    QString path;
    QDateTime date;
};

// A report that passed parsing. Its bytes are not kept, just their digest and size, so that not
// all parsed files sit in memory at once; a chosen one is read again.
struct Report {
    QDateTime date;
    std::optional<QString> incident;
    QString digest;
    QString path;
    qint64 size = 0;
};

QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Upper case makes two spellings of one incident compare equal. Text that is not a UUID gives
// nullopt, and the report is then told apart by its digest alone.
std::optional<QString> canonicalIncident(const QString& text)
{
    // \z and not $, because $ would also accept a line break after the last digit.
    static const QRegularExpression uuidForm(QStringLiteral(R"(^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\z)"));
    if (!uuidForm.match(text).hasMatch())
        return std::nullopt;
    return text.toUpper();
}

bool isCancelled(const std::atomic<bool>* cancelled)
{
    // A null pointer means the run cannot be cancelled.
    return cancelled && cancelled->load();
}

// A JSON object's member as plain text: a string unchanged, a number in its decimal form.
QString plainText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers are printed without a fraction or exponent, so 309 and "309" give the same
        // text.
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        // 17 significant digits are enough to tell any two doubles apart.
        return QString::number(number, 'g', 17);
    }
    return {};
}

bool isListOfObjects(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // all_of is true for an empty array, so a caller that needs at least one element has to check
    // that itself.
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& element) { return element.isObject(); });
}

std::optional<QJsonObject> parseObject(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

std::optional<FeedbackCrashReports::Identity> FeedbackCrashReports::Identity::current()
{
    const QString identifier = Bundle::main().identifier().value_or(QString());
    if (identifier.isEmpty())
        return std::nullopt;
    Identity identity{identifier, std::nullopt};
    // On Linux this link leads to the running executable. If it cannot be resolved the path stays
    // unset, and reports can then be matched by bundle identifier alone.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!executable.isEmpty())
        identity.executablePath = executable;
    return identity;
}

FeedbackCrashReports::FeedbackCrashReports(QStringList directories, Identity identity, Limits limits)
    : limits(limits)
    , m_directories(std::move(directories))
    , m_identity(std::move(identity))
{
}

std::optional<FeedbackCrashReports> FeedbackCrashReports::forCurrentApp()
{
    auto identity = Identity::current();
    if (!identity)
        return std::nullopt;
    // The crash reporter's own folder comes first. The fallback is built from the bundle name: for
    // a name "Demo" and default XDG settings it is ~/.local/share/Demo/CrashReports.
    QString folder = CrashReporter::shared().reportsFolder();
    if (folder.isEmpty()) {
        const QString name = Bundle::main().name().value_or(QString());
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/')
                 + (name.isEmpty() ? QStringLiteral("Lumaveil") : name) + QStringLiteral("/CrashReports");
    }
    return FeedbackCrashReports({folder}, std::move(*identity), Limits{});
}

Task<std::vector<FeedbackUploadAttachment>> FeedbackCrashReports::attachments(QDateTime now) const
{
    // The worker runs on this copy, so it does not depend on the object the call was made on.
    const FeedbackCrashReports collector = *this;
    auto collect = [collector, now] { return collector.collectAttachments(now); };
    co_return co_await offMain(std::move(collect));
}

std::vector<FeedbackUploadAttachment> FeedbackCrashReports::collectAttachments(const QDateTime& now, const std::atomic<bool>* cancelled) const
{
    // A limit below 1 turns collecting off. It also protects the casts to size_t below, where -1
    // would become a huge count.
    if (limits.maxCount < 1 || limits.maxFileBytes < 1 || limits.maxTotalBytes < 1 || limits.maxCandidates < 1)
        return {};

    std::vector<Candidate> candidates;
    for (const QString& directory : m_directories) {
        // Leaving the loop is enough: while the flag stays set, the next loop returns an empty
        // result before it opens a file.
        if (isCancelled(cancelled))
            break;
        const QFileInfo folder(directory);
        // isDir() follows links, so a linked folder has to be refused by its own test.
        if (!folder.exists() || folder.isSymLink() || !folder.isDir())
            continue;
        const QDir dir(directory);
        if (!dir.isReadable())
            continue;
        // Subfolders are not entered, and names starting with a dot are left out because
        // QDir::Hidden is not given.
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            // suffix() is the part after the last dot: "a.IPS" counts, "a.ips.gz" does not.
            const QString extension = entry.suffix().toLower();
            if (extension != QLatin1String("ips") && extension != QLatin1String("crash"))
                continue;
            if (entry.isSymLink() || !entry.isFile())
                continue;
            const QDateTime modified = entry.lastModified().toUTC();
            // A file without a valid modification time gets a date far in the past, so it sorts
            // behind the dated ones and is among the first to be cut.
            candidates.push_back({entry.absoluteFilePath(),
                modified.isValid() ? modified : QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2, Qt::UTC)});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.date != b.date)
            return a.date > b.date;
        // The path breaks ties, so the order does not depend on how the folder was listed.
        return a.path < b.path;
    });
    // The cut comes before a file is opened and bounds the reading: with a limit of 50 and 60
    // files, the ten oldest by modification time are not looked at.
    if (candidates.size() > std::size_t(limits.maxCandidates))
        candidates.resize(std::size_t(limits.maxCandidates));

    std::vector<Report> reports;
    for (const Candidate& candidate : candidates) {
        // A cancelled run gives nothing rather than part of the reports.
        if (isCancelled(cancelled))
            return {};
        const auto data = readReportData(candidate.path);
        if (!data)
            continue;
        const auto header = parseHeader(*data, QFileInfo(candidate.path).suffix().toLower());
        if (!header)
            continue;
        // maxAge is in seconds. With 86400, a report exactly 24 hours old stays and one of 25
        // hours (90000 s) goes. A crash date after `now` is refused as well.
        if (header->date > now || double(header->date.msecsTo(now)) / 1000.0 > limits.maxAge)
            continue;
        reports.push_back({header->date, header->incident, sha256Hex(*data), candidate.path, data->size()});
    }
    // From here on the date inside the report counts, not the file's modification time. Newest
    // first means that of several reports for one incident the latest is tried first.
    std::sort(reports.begin(), reports.end(), [](const Report& a, const Report& b) {
        if (a.date != b.date)
            return a.date > b.date;
        return a.digest < b.digest;
    });

    std::vector<FeedbackUploadAttachment> result;
    qint64 total = 0;
    std::set<QString> seenDigests;
    std::set<QString> seenIncidents;
    for (const Report& report : reports) {
        if (isCancelled(cancelled))
            return {};
        if (result.size() >= std::size_t(limits.maxCount))
            continue;
        // total does not exceed maxTotalBytes, so the difference cannot go negative. A report that
        // is too big is passed over and a smaller one may still fit: with a limit of 100 and sizes
        // 60, 50 and 30, the first and third are taken.
        if (report.size > limits.maxTotalBytes - total)
            continue;
        // The sets hold reports that were attached, so one skipped for its size does not block a
        // smaller report of the same incident.
        if (seenDigests.count(report.digest) || (report.incident && seenIncidents.count(*report.incident)))
            continue;
        // The file may have changed since it was parsed. The digest must match, so the attached
        // bytes are the ones whose date, owner and size were checked.
        const auto again = readReportData(report.path);
        if (!again || sha256Hex(*again) != report.digest)
            continue;
        const QString extension = QFileInfo(report.path).suffix().toLower();
        // The name comes from the digest, so the file's own name is not passed on; the first 12
        // hex digits are used, as in "crash-3fa9c01b72de.ips".
        result.push_back({QStringLiteral("crash-") + report.digest.left(12) + QLatin1Char('.') + extension, QStringLiteral("text/plain"), *again});
        total += again->size();
        seenDigests.insert(report.digest);
        if (report.incident)
            seenIncidents.insert(*report.incident);
    }
    return result;
}

std::optional<QByteArray> FeedbackCrashReports::readReportData(const QString& path) const
{
    // O_NOFOLLOW refuses a link put in the file's place after listing, O_NONBLOCK keeps the open
    // from waiting on a pipe without a writer, and O_CLOEXEC keeps the descriptor out of programs
    // started meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Closes the descriptor on all the return paths below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    // Asked of the open descriptor, not the path, so the answer is about the very file that is
    // read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 1 || status.st_size > limits.maxFileBytes)
        return std::nullopt;
    // One byte more than the limit, so growth is noticed: with a limit of 1000, a file of 1000
    // bytes that grows to 1200 yields 1001 and fails the size comparison below.
    QByteArray data(qsizetype(limits.maxFileBytes + 1), Qt::Uninitialized);
    qint64 read = 0;
    while (read < data.size()) {
        const ssize_t n = ::read(fd, data.data() + read, std::size_t(data.size() - read));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        read += n;
    }
    // Also refuses a file that became shorter while it was read.
    if (read != status.st_size)
        return std::nullopt;
    // The rest of the buffer was left uninitialised and must not get out.
    data.truncate(qsizetype(read));
    return data;
}

// The extension picks the format: "ips" is one line of JSON followed by a JSON body, the rest is
// plain text with "Key: value" lines. Both need a crash date, a matching identity and the main
// sections of a report; without one of them the result is nullopt.
std::optional<FeedbackCrashReports::ReportHeader> FeedbackCrashReports::parseHeader(const QByteArray& data, const QString& fileExtension) const
{
    if (fileExtension == QLatin1String("ips")) {
        const qsizetype newline = data.indexOf('\n');
        if (newline < 0)
            return std::nullopt;
        const auto header = parseObject(data.left(newline));
        if (!header || plainText(header->value(QStringLiteral("bug_type"))) != QLatin1String("309"))
            return std::nullopt;
        const auto body = parseObject(data.mid(newline + 1));
        if (!body)
            return std::nullopt;
        const QJsonValue threads = body->value(QStringLiteral("threads"));
        // At least one thread is required, while the list of images below may be empty.
        if (!isListOfObjects(threads) || threads.toArray().isEmpty())
            return std::nullopt;
        if (!isListOfObjects(body->value(QStringLiteral("usedImages"))))
            return std::nullopt;
        if (!body->value(QStringLiteral("exception")).isObject() && !body->value(QStringLiteral("termination")).isObject())
            return std::nullopt;
        const QJsonValue capture = body->value(QStringLiteral("captureTime"));
        if (!capture.isString())
            return std::nullopt;
        const auto date = parseReportDate(capture.toString());
        if (!date)
            return std::nullopt;
        // Both places that can name the app are collected, because matchesIdentity() wants all of
        // them to agree.
        QStringList identifiers;
        if (header->value(QStringLiteral("bundleID")).isString())
            identifiers << header->value(QStringLiteral("bundleID")).toString();
        const QJsonValue bundleInfo = body->value(QStringLiteral("bundleInfo"));
        if (bundleInfo.isObject() && bundleInfo.toObject().value(QStringLiteral("CFBundleIdentifier")).isString())
            identifiers << bundleInfo.toObject().value(QStringLiteral("CFBundleIdentifier")).toString();
        std::optional<QString> path;
        if (body->value(QStringLiteral("procPath")).isString())
            path = body->value(QStringLiteral("procPath")).toString();
        if (!matchesIdentity(identifiers, path))
            return std::nullopt;
        std::optional<QString> incident;
        // The body's incident wins. If it is text but not a UUID, the header's is not tried and
        // the report has no incident.
        if (body->value(QStringLiteral("incident")).isString())
            incident = body->value(QStringLiteral("incident")).toString();
        else if (header->value(QStringLiteral("incident_id")).isString())
            incident = header->value(QStringLiteral("incident_id")).toString();
        return ReportHeader{*date, incident ? canonicalIncident(*incident) : std::nullopt};
    }

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding takes place when the result is stored as a QString, so hasError() has to be asked
    // after this line.
    const QString text = utf8(data);
    if (utf8.hasError())
        return std::nullopt;
    // The leading line break ties the marker to the start of a line.
    const QString exceptionMarker = QStringLiteral("\nException Type:");
    const qsizetype headerEnd = text.indexOf(exceptionMarker);
    // Fields are taken from above the marker alone, so lines with colons in the later sections
    // cannot count as repeated keys.
    const QString headerText = headerEnd < 0 ? text : text.left(headerEnd);
    std::map<QString, QString> fields;
    for (const QString& line : headerText.split(QLatin1Char('\n'))) {
        // The first colon splits the line, so "Date/Time: 2024-05-01 10:20:30 +0200" keeps the
        // colons of its time in the value.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = line.left(colon);
        QString value = line.mid(colon + 1);
        qsizetype start = 0;
        qsizetype end = value.size();
        while (start < end && (value[start] == QLatin1Char(' ') || value[start] == QLatin1Char('\t')))
            ++start;
        while (end > start && (value[end - 1] == QLatin1Char(' ') || value[end - 1] == QLatin1Char('\t')))
            --end;
        // emplace() does not replace an existing key. A key given twice leaves open which value
        // holds, so the whole report is refused.
        if (!fields.emplace(key, value.mid(start, end - start)).second)
            return std::nullopt;
    }
    if (fields.empty())
        return std::nullopt;
    const auto dateField = fields.find(QStringLiteral("Date/Time"));
    if (dateField == fields.end())
        return std::nullopt;
    const auto date = parseReportDate(dateField->second);
    if (!date)
        return std::nullopt;
    QStringList identifiers;
    if (const auto it = fields.find(QStringLiteral("Identifier")); it != fields.end())
        identifiers << it->second;
    std::optional<QString> path;
    if (const auto it = fields.find(QStringLiteral("Path")); it != fields.end())
        path = it->second;
    if (!matchesIdentity(identifiers, path))
        return std::nullopt;
    if (!text.contains(exceptionMarker) || !text.contains(QStringLiteral("\nBinary Images:")))
        return std::nullopt;
    // One matching line anywhere is enough, such as "Thread 0 Crashed:" or "Thread 3:: Dispatch
    // queue: main".
    static const QRegularExpression threadHeadline(
        QStringLiteral(R"(^Thread \d+(?: Crashed)?::?(?: Dispatch queue: [^\r\n]+)?[ \t]*$)"), QRegularExpression::MultilineOption);
    if (!threadHeadline.match(text).hasMatch())
        return std::nullopt;
    std::optional<QString> incident;
    if (const auto it = fields.find(QStringLiteral("Incident Identifier")); it != fields.end())
        incident = canonicalIncident(it->second);
    return ReportHeader{*date, incident};
}

bool FeedbackCrashReports::matchesIdentity(const QStringList& bundleIdentifiers, const std::optional<QString>& path) const
{
    // Empty identifiers are dropped, so they neither match nor rule out the app.
    QStringList remaining;
    for (const QString& identifier : bundleIdentifiers)
        if (!identifier.isEmpty())
            remaining << identifier;
    // If an identifier is left, the path is not consulted: one foreign identifier refuses the
    // report even when the path is the same.
    if (!remaining.isEmpty())
        return std::all_of(remaining.begin(), remaining.end(), [&](const QString& identifier) { return identifier == m_identity.bundleIdentifier; });
    // Without identifiers the exact executable path decides; if either path is unknown the answer
    // is no.
    return path && m_identity.executablePath && *path == *m_identity.executablePath;
}

std::optional<QDateTime> FeedbackCrashReports::parseReportDate(const QString& text)
{
    // The four forms: "yyyy-MM-dd HH:mm:ss[.SSSSSS] Z" (zone +HHMM) and "yyyy-MM-dd'T'HH:mm:ss[.SSSSSS]XXXXX"
    // (zone Z or +HH:MM), the fraction exactly six digits.
    static const QRegularExpression spaced(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})(?:\.(\d{6}))? ([+-])(\d{2})(\d{2})\z)"));
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{6}))?(?:(Z)|([+-])(\d{2}):(\d{2}))\z)"));
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    qint64 micro = 0;
    int offset = 0;
    // Groups 1 to 7 mean the same in both patterns; the zone groups differ and are read
    // separately.
    auto take = [&](const QRegularExpressionMatch& m) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.captured(6).toInt();
        micro = m.hasCaptured(7) ? m.captured(7).toLongLong() : 0;
    };
    if (const auto m = spaced.match(text); m.hasMatch()) {
        take(m);
        const int zh = m.captured(9).toInt(), zm = m.captured(10).toInt();
        if (zh > 23 || zm > 59)
            return std::nullopt;
        // Seconds east of UTC: "+0230" gives 2 * 3600 + 30 * 60 = 9000, "-0230" gives -9000.
        offset = (zh * 3600 + zm * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    } else if (const auto i = iso.match(text); i.hasMatch()) {
        take(i);
        // Group 8 is the "Z"; with it the offset stays 0.
        if (!i.hasCaptured(8)) {
            const int zh = i.captured(10).toInt(), zm = i.captured(11).toInt();
            if (zh > 23 || zm > 59)
                return std::nullopt;
            offset = (zh * 3600 + zm * 60) * (i.captured(9) == QLatin1String("-") ? -1 : 1);
        }
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    // QTime holds milliseconds, so .123456 becomes 123 and the last three digits are lost.
    const QTime time(hour, minute, second, int(micro / 1000));
    // The patterns check digits, not ranges; 2024-02-30 or 25:00:00 is stopped here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The clock time is read in the report's own zone: 10:20:30 +0200 becomes 08:20:30 UTC.
    return QDateTime(date, time, QTimeZone(offset)).toUTC();
}

} // namespace tovrani
