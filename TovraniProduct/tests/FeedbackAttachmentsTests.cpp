// What a bug report carries: the bounded log, the application's crash reports and the diagnostics zip.
#include "LoopbackHTTPServer.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniProduct/Feedback/CreateFeedbackModel.h"
#include "TovraniProduct/Feedback/FeedbackDiagnosticArchive.h"
#include "TovraniProduct/Feedback/FeedbackManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tovrani;

namespace {

// The fixed length makes the byte limits in the log test easy to add up: three such lines and two
// line breaks are 122 bytes.
QString line40(char c)
{
    return QString(40, QLatin1Char(c));
}

// It returns void because ASSERT_TRUE needs that; a failed open ends this helper but not the
// calling test. WriteOnly empties an existing file, so a second write to the same path replaces
// its content.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The collectors under test are given this identifier and path as the program's identity, and the
// reports below carry the same two values, so a report counts as foreign when a test changes one
// of them.
const QString ownId = QStringLiteral("com.tovrani.Lumaveil");
const QString ownPath = QStringLiteral("/opt/lumaveil/bin/Lumaveil");

// The padding goes behind the "Binary Images:" line, so a test can grow a report to an exact size
// without touching the header fields.
QByteArray textReport(const QString& date, const QString& identifier = ownId,
    const QString& incident = QStringLiteral("0e0c6a4e-1f2b-4c3d-9e8f-112233445566"), const QByteArray& padding = {})
{
    return ("Incident Identifier: " + incident + "\nProcess:             Lumaveil [42]\nPath:                " + ownPath
               + "\nIdentifier:          " + identifier + "\nDate/Time:           " + date
               + "\n\nException Type:  SIGSEGV\n\nThread 0 Crashed:\n0 Lumaveil 0x1\n" + "\nBinary Images:\n")
               .toUtf8()
           + padding;
}

// This format is two JSON objects, one per line. The bundle identifier stands in the first and the
// time and incident in the second; the first line's incident_id is a decoy that must not be picked
// up.
QByteArray ipsReport(const QString& date, const QString& incident)
{
    return R"({"bug_type":309,"bundleID":"com.tovrani.Lumaveil","incident_id":"ignored"})"
           "\n"
           R"({"threads":[{}],"usedImages":[],"termination":{},"captureTime":")"
           + date.toUtf8() + R"(","incident":")" + incident.toUtf8() + R"("})";
}

// The file names of a multipart body's attachments, in order, and the bytes of the one named `wanted`.
QStringList attachmentNames(const QByteArray& body, const QByteArray& wanted = {}, QByteArray* data = nullptr)
{
    QStringList names;
    const QByteArray marker = "name=\"attachments\"; filename=\"";
    // Searching again from at + 1 finds the next marker and ends when indexOf gives -1.
    for (qsizetype at = body.indexOf(marker); at >= 0; at = body.indexOf(marker, at + 1)) {
        const qsizetype start = at + marker.size();
        const QByteArray name = body.mid(start, body.indexOf('"', start) - start);
        names << QString::fromUtf8(name);
        if (data && name == wanted) {
            // The part's bytes begin after the blank line that ends its headers, hence the 4 for
            // the two CRLF pairs, and end before the CRLF of the next boundary.
            const qsizetype begin = body.indexOf("\r\n\r\n", start) + 4;
            *data = body.mid(begin, body.indexOf("\r\n--TovraniFeedback-", begin) - begin);
        }
    }
    return names;
}

// Lists the archive with the system's unzip, which must be installed, one entry per line and
// folders included. A timeout gives an empty list, which then fails the caller's check of the
// count.
QStringList zipEntries(const QByteArray& zip, const QString& folder)
{
    const QString path = folder + QStringLiteral("/received.zip");
    writeFile(path, zip);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
    if (!unzip.waitForFinished(30000))
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A configured manager over a local feedback host, with a log, one automatic attachment and a folder
// holding one crash report of this program.
struct BugReportWorld {
    // Members are built in this order and destroyed in reverse. The folder comes first because the
    // defaults and the crash folder take their paths from it, and the defaults and the clock come
    // before the manager that is constructed with them.
    QTemporaryDir folder;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), folder.path()};
    FakeClock clock;
    LoopbackHTTPServer server;
    FeedbackManager manager{defaults, clock, [] { return QStringLiteral("DEVICE"); }};
    FakeDialogService dialogs;
    QString crashFolder = folder.filePath(QStringLiteral("CrashReports"));

    BugReportWorld()
    {
        // A fixed line stands in for the system log, so the log attachment does not depend on the
        // machine. The fetcher is set before any report is sent.
        manager.setLogFetcherForTesting([](QString, int, int) -> Task<QStringList> { co_return QStringList{QStringLiteral("a log line")}; });
        FeedbackManager::Config config;
        config.api.feedbackBase = server.base();
        config.productId = QStringLiteral("lumaveil");
        config.logPredicate = QStringLiteral(R"(process BEGINSWITH "Lumaveil")");
        config.automaticAttachmentProviders = {[]() -> Task<std::optional<FeedbackUploadAttachment>> {
            co_return FeedbackUploadAttachment{QStringLiteral("state.json"), QStringLiteral("application/json"), "{}"};
        }};
        manager.configure(config);
        QDir().mkpath(crashFolder);
        // The report is dated one minute before the fake clock's now, so it is neither in the
        // future nor too old. The literal 000 after zzz pads milliseconds to the six digits of the
        // report format.
        const QString stamp = clock.currentDateTime().toUTC().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz000 +0000"));
        writeFile(crashFolder + QStringLiteral("/Lumaveil.crash"), textReport(stamp));
        // The answer is queued up front, since a form may submit at any time after construction
        // and needs an item to read back.
        server.reply({200, R"({"item":{"id":"b1","productId":"lumaveil","title":"Crash","description":"","status":"pending","votes":0,)"
                           R"("createdAt":"2024-05-01T12:00:00Z","updatedAt":"2024-05-01T12:00:00Z"}})"});
    }

    // The path is copied into the lambda, so the collector it makes depends on neither this
    // function's locals nor the form.
    std::unique_ptr<CreateFeedbackModel> form()
    {
        const QString reports = crashFolder;
        return std::make_unique<CreateFeedbackModel>(manager, dialogs, [reports] {
            return std::optional<FeedbackCrashReports>(FeedbackCrashReports({reports}, {ownId, ownPath}, {}));
        });
    }

    // Waits with the event loop running, because the server and the submission both live on it. An
    // empty result means that no request came within 20 seconds.
    QByteArray waitForReport()
    {
        if (!QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 20000))
            return {};
        return server.requests().last().body;
    }
};

} // namespace

TEST(FeedbackBugReportTest, ABugReportReachesTheHostWithTheUsersFileAndTheDiagnostics)
{
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "with a file" : "without a file");
        BugReportWorld world;
        auto form = world.form();
        // The spy is connected before submit, so the signal cannot slip past unnoticed.
        QSignalSpy created(form.get(), &CreateFeedbackModel::created);
        form->setFeedbackType(QStringLiteral("bug"));
        form->setTitle(QStringLiteral("It crashes"));
        if (withFile) {
            const QString notes = world.folder.filePath(QStringLiteral("notes.txt"));
            writeFile(notes, "what I did");
            // The dialog's answer is scripted before pickFiles asks for it. The file is then added
            // asynchronously, hence the wait for the selection to reach one.
            world.dialogs.scriptOpenAnswer({QUrl::fromLocalFile(notes)});
            form->pickFiles();
            ASSERT_TRUE(QTest::qWaitFor([&] { return form->selectedAttachments().size() == 1; }, 10000));
        }
        ASSERT_TRUE(form->canSubmit());
        form->submit();
        ASSERT_TRUE(created.wait(20000)) << form->errorMessage().toStdString();

        ASSERT_EQ(world.server.requests().size(), 1);
        const RecordedRequest& request = world.server.requests().last();
        EXPECT_TRUE(request.path.endsWith("createFeedback")) << request.path.toStdString();
        EXPECT_TRUE(request.headers.value("content-type").startsWith("multipart/form-data; boundary=TovraniFeedback-"));
        EXPECT_TRUE(request.body.contains("name=\"category\"\r\n\r\nbug\r\n"));
        QByteArray zip;
        const QStringList names = attachmentNames(request.body, "feedback-diagnostics.zip", &zip);
        // The user's own files come first and the diagnostics zip last; without a picked file the
        // zip goes alone.
        EXPECT_EQ(names, withFile ? QStringList({"notes.txt", "feedback-diagnostics.zip"}) : QStringList({"feedback-diagnostics.zip"}));
        if (withFile) {
            EXPECT_TRUE(request.body.contains("filename=\"notes.txt\"\r\nContent-Type: text/plain\r\n\r\nwhat I did\r\n"));
        }
        const QStringList entries = zipEntries(zip, world.folder.path());
        // The four entries are the folder itself, the log, the provider's state.json and the one
        // crash report. Numbering starts at 01 with the log, so entry 1 is file 01.
        ASSERT_EQ(entries.size(), 4) << entries.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(entries[1].contains(QRegularExpression(QStringLiteral(R"(^feedback-diagnostics/01-logs-\d{8}-\d{6}\.log$)"))));
        EXPECT_EQ(entries[2], QStringLiteral("feedback-diagnostics/02-state.json"));
        EXPECT_TRUE(entries[3].contains(QRegularExpression(QStringLiteral(R"(^feedback-diagnostics/03-crash-[0-9a-f]{12}\.crash$)"))));
    }
}

TEST(FeedbackBugReportTest, AFormClosedWhileItsFilesAreReadStillSendsTheWholeReport)
{
    BugReportWorld world;
    auto form = world.form();
    form->setFeedbackType(QStringLiteral("bug"));
    form->setTitle(QStringLiteral("It crashes"));
    form->submit();
    // The submission now waits for the files to be read off the main thread.
    form.reset();
    const QByteArray body = world.waitForReport();
    ASSERT_FALSE(body.isEmpty());
    QByteArray zip;
    EXPECT_EQ(attachmentNames(body, "feedback-diagnostics.zip", &zip), QStringList({"feedback-diagnostics.zip"}));
    // The count is the same as for a form that stays open: folder, log, state and crash report. A
    // smaller one would mean that closing the form cut the collection short.
    EXPECT_EQ(zipEntries(zip, world.folder.path()).size(), 4);
}

TEST(FeedbackBugReportTest, APickedPathThatIsNoRegularFileOrGrewPastTheLimitIsRefusedWithoutReadingIt)
{
    // ru_maxrss is the process's highest memory use so far, in kilobytes on Linux. It does not
    // fall again, so the test compares it before and after a submission rather than reading it
    // once.
    const auto peakKilobytes = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return qint64(usage.ru_maxrss);
    };
    // Each case swaps the file after it was accepted, so the checks made while picking cannot
    // catch it and the submission has to look again.
    const struct {
        const char* name;
        // Turns the small file that was picked into what is there when the report is sent.
        std::function<void(const QString&)> change;
        QString error;
    } cases[] = {
        {"a FIFO",
            [](const QString& path) {
                // The picked file has to go first, since mkfifo fails on an existing path. Opening
                // a FIFO for reading normally blocks until a writer appears, which is why the wait
                // below speaks of a stuck submission.
                QFile::remove(path);
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            },
            QStringLiteral("The file “picked.txt” couldn’t be opened: it is not a regular file.")},
        {"a folder",
            [](const QString& path) {
                QFile::remove(path);
                ASSERT_TRUE(QDir().mkdir(path));
            },
            QStringLiteral("The file “picked.txt” couldn’t be opened: it is not a regular file.")},
        {"a file grown to 1 GB", [](const QString& path) { ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 1000000000), 0); },
            QStringLiteral("One or more attached files are too large. Please select a smaller file.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BugReportWorld world;
        auto form = world.form();
        form->setFeedbackType(QStringLiteral("bug"));
        form->setTitle(QStringLiteral("It crashes"));
        const QString path = world.folder.filePath(QStringLiteral("picked.txt"));
        writeFile(path, "ten bytes!");
        // This goes past the dialog and waits for the task, so the ten-byte file is really
        // selected before the case changes it.
        tovrani::waitFor(form->addPickedFiles({QUrl::fromLocalFile(path)}));
        ASSERT_EQ(form->selectedAttachments().size(), 1u);
        c.change(path);
        // Measured after the setup, so memory used by the world and the form does not count
        // towards the growth.
        const qint64 peakBefore = peakKilobytes();
        form->submit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->errorMessage().isEmpty(); }, 10000)) << "the submission is stuck";
        EXPECT_FALSE(form->isSubmitting());
        EXPECT_EQ(form->errorMessage(), c.error);
        // One refused file stops the whole report: nothing is sent, not even the diagnostics.
        EXPECT_TRUE(world.server.requests().isEmpty());
        // The allowance is 100 MB, or 102400 KB. Reading the 1 GB file whole would add about
        // 976000 KB; truncate grows the file without writing data, so the case itself costs
        // little.
        EXPECT_LT(peakKilobytes() - peakBefore, 100 * 1024) << "the file was read whole";
    }
}

TEST(FeedbackBugReportTest, TheCrashReportsOfAnEmptyOrMissingFolderAreNone)
{
    QTemporaryDir folder;
    // A folder that does not exist counts like an empty one: no reports and no error.
    for (const QString& directory : {folder.path(), folder.filePath(QStringLiteral("missing"))}) {
        const FeedbackCrashReports collector({directory}, {ownId, ownPath}, {});
        auto reports = collector.attachments(QDateTime::currentDateTimeUtc());
        EXPECT_TRUE(tovrani::waitFor(reports).empty());
    }
}

TEST(FeedbackAttachmentsTest, TheLogIsCutToItsNewestLinesBehindTheNote)
{
    const QStringList lines{line40('a'), line40('b'), line40('c')};
    const QString text = lines.join(QLatin1Char('\n'));
    const QByteArray note = "[Logs truncated to fit automatic feedback upload size limit.]\n";
    // The limits below rest on this size, which includes the note's line break.
    ASSERT_EQ(note.size(), 62);
    struct Case {
        qint64 limit;
        std::optional<QByteArray> expected;
    };
    // The whole text is 122 bytes and passes uncut at that limit. At 110 the note leaves 48 bytes:
    // the newest line takes 40, and the next would need 41 more. At 63 one byte is left, so the
    // note stands alone, while at 62 nothing could follow it and there is no log at all.
    const std::vector<Case> cases{
        {122, text.toUtf8()},
        {200, text.toUtf8()},
        {110, note + line40('c').toUtf8()},
        {62, std::nullopt},
        {63, note},
        {0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeedbackManager::limitedLogData(text, lines, c.limit), c.expected) << c.limit;
    const QStringList four{line40('a'), line40('b'), line40('c'), line40('d')};
    // An exact fit: 62 for the note, two lines of 40 and one line break make 143. The lines come
    // out oldest first although they are chosen from the newest backwards.
    EXPECT_EQ(FeedbackManager::limitedLogData(four.join(QLatin1Char('\n')), four, 143), note + line40('c').toUtf8() + "\n" + line40('d').toUtf8());
    // A newest line that does not fit stops the walk although older, shorter lines would.
    EXPECT_EQ(FeedbackManager::limitedLogData(QStringLiteral("x\n") + QString(80, 'y'), {QStringLiteral("x"), QString(80, 'y')}, 80), note);
}

TEST(FeedbackAttachmentsTest, TheLogAndTheProducersFollowTheirRules)
{
    QTemporaryDir folder;
    platform::UserDefaults defaults(QStringLiteral("com.tovrani.Lumaveil"), folder.path());
    FakeClock clock;
    FeedbackManager manager(defaults, clock, [] { return std::nullopt; });
    QString askedPredicate;
    manager.setLogFetcherForTesting([&](QString predicate, int hours, int limit) -> Task<QStringList> {
        // Joins the three arguments into one string, so a single comparison checks the predicate,
        // the hours and the line limit.
        askedPredicate = predicate + QStringLiteral(" %1 %2").arg(hours).arg(limit);
        co_return QStringList{QStringLiteral("one"), QStringLiteral("two")};
    });
    FeedbackManager::Config config;
    config.productId = QStringLiteral("lumaveil");
    config.logPredicate = QStringLiteral(R"(process BEGINSWITH "Lumaveil")");
    config.automaticAttachmentProviders = {
        []() -> Task<std::optional<FeedbackUploadAttachment>> {
            // The co_return after the throw is not reached, but it makes this lambda a coroutine,
            // so the error is raised inside the task and not by a plain call.
            throw Error(QStringLiteral("no diagnostics"));
            co_return std::nullopt;
        },
        []() -> Task<std::optional<FeedbackUploadAttachment>> {
            co_return FeedbackUploadAttachment{QStringLiteral("w.zip"), {}, "PK"};
        },
    };
    manager.configure(config);

    auto log = manager.collectLogAttachment();
    const auto attachment = tovrani::waitFor(log);
    ASSERT_TRUE(attachment);
    EXPECT_EQ(askedPredicate, QStringLiteral(R"(process BEGINSWITH "Lumaveil" 2 800)"));
    EXPECT_TRUE(attachment->filename.contains(QRegularExpression(QStringLiteral(R"(^logs-\d{8}-\d{6}\.log$)"))))
        << attachment->filename.toStdString();
    EXPECT_EQ(attachment->contentType, QStringLiteral("text/plain"));
    EXPECT_EQ(attachment->data, "one\ntwo");

    auto automatic = manager.collectAutomaticAttachments();
    const auto produced = tovrani::waitFor(automatic);
    // The provider that throws is left out and the one after it still delivers, so one failing
    // producer does not cost the others.
    ASSERT_EQ(produced.size(), 1u);
    EXPECT_EQ(produced[0].filename, QStringLiteral("w.zip"));
}

TEST(FeedbackAttachmentsTest, CrashReportsAreTheNewestGenuineOnesOfThisProgram)
{
    QTemporaryDir folder;
    const QString dir = folder.path();
    const QDateTime now(QDate(2024, 5, 8), QTime(12, 0), Qt::UTC);
    // Counts backwards from the fixed now: stamp(10) is ten seconds earlier and stamp(-1) one
    // second in the future.
    auto stamp = [&](qint64 secondsBefore) { return now.addSecs(-secondsBefore).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz000 +0000")); };
    writeFile(dir + "/newest.crash", textReport(stamp(10), ownId, QStringLiteral("11111111-1111-1111-1111-111111111111")));
    writeFile(dir + "/copy.crash", textReport(stamp(10), ownId, QStringLiteral("11111111-1111-1111-1111-111111111111")));
    // This report has the incident of newest.crash but an older time and the other format, so it
    // tests that duplicates are found by incident and not by content.
    writeFile(dir + "/same-incident.IPS",
        ipsReport(now.addSecs(-20).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss+00:00")), QStringLiteral("11111111-1111-1111-1111-111111111111")));
    // The upper-case suffix must be accepted, and the attachment's name must carry it in lower
    // case.
    writeFile(dir + "/ips.IPS",
        ipsReport(now.addSecs(-30).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss+00:00")), QStringLiteral("22222222-2222-2222-2222-222222222222")));
    writeFile(
        dir + "/foreign.crash", textReport(stamp(5), QStringLiteral("com.example.Other"), QStringLiteral("33333333-3333-3333-3333-333333333333")));
    // A report one second ahead of now is dropped, though sorting by date alone would put it
    // first.
    writeFile(dir + "/future.crash", textReport(stamp(-1), ownId, QStringLiteral("44444444-4444-4444-4444-444444444444")));
    // A week is 7 × 86400 = 604800 seconds. That age is still accepted and one second more is not.
    writeFile(dir + "/week-old.crash", textReport(stamp(604800), ownId, QStringLiteral("55555555-5555-5555-5555-555555555555")));
    writeFile(dir + "/too-old.crash", textReport(stamp(604801), ownId, QStringLiteral("66666666-6666-6666-6666-666666666666")));
    // The content is a valid report, so the suffix alone keeps this file out.
    writeFile(dir + "/notes.txt", textReport(stamp(1)));
    QFile::link(dir + "/newest.crash", dir + "/link.crash");
    QByteArray big = textReport(stamp(2), ownId, QStringLiteral("77777777-7777-7777-7777-777777777777"));
    // The padding brings the file to 2000001 bytes, one over the limit. Dated two seconds ago, it
    // would lead the result if it were taken.
    writeFile(dir + "/big.crash", big + QByteArray(2000001 - big.size(), 'x'));

    // The missing second folder must not spoil what is found in the first.
    FeedbackCrashReports collector({dir, dir + "/missing"}, {ownId, ownPath}, {});
    const auto attachments = collector.collectAttachments(now);
    QStringList names;
    for (const auto& a : attachments) {
        // Takes what follows the first dot, since the part before it holds twelve hex digits that
        // the test does not predict.
        names << a.filename.section(QLatin1Char('.'), 1);
        EXPECT_TRUE(a.filename.contains(QRegularExpression(QStringLiteral(R"(^crash-[0-9a-f]{12}\.(crash|ips)$)")))) << a.filename.toStdString();
        EXPECT_EQ(a.contentType, QStringLiteral("text/plain"));
    }
    // newest (its copy and the .ips of its incident dropped), the other .ips, the one exactly a week old.
    EXPECT_EQ(names, (QStringList{"crash", "ips", "crash"}));
    EXPECT_EQ(attachments[0].data, textReport(stamp(10), ownId, QStringLiteral("11111111-1111-1111-1111-111111111111")));

    // Exactly the file limit is read; one byte more is not.
    const QByteArray exact = big + QByteArray(2000000 - big.size(), 'x');
    writeFile(dir + "/big.crash", exact);
    EXPECT_TRUE(collector.readReportData(dir + "/big.crash"));
    // The link points to a genuine report of allowed size, so it is refused for being a link.
    EXPECT_FALSE(collector.readReportData(dir + "/link.crash"));

    // With the second limit at 0 the result is empty, although the folder still holds reports that
    // were accepted above.
    FeedbackCrashReports none({dir}, {ownId, ownPath}, {604800, 0, 2000000, 6000000, 512});
    EXPECT_TRUE(none.collectAttachments(now).empty());
}

TEST(FeedbackAttachmentsTest, ReportHeadersAreParsedStrictly)
{
    // No folders are needed, because parseHeader works on the bytes it is given.
    FeedbackCrashReports collector({}, {ownId, ownPath}, {});
    const QString date = QStringLiteral("2024-05-01 10:20:30.123456 +0200");
    const auto header = collector.parseHeader(textReport(date), QStringLiteral("crash"));
    ASSERT_TRUE(header);
    // The report spells the incident in lower case. Bringing it to one case lets reports of the
    // same incident match however they were written.
    EXPECT_EQ(header->incident, QStringLiteral("0E0C6A4E-1F2B-4C3D-9E8F-112233445566"));
    // 10:20:30.123456 at +0200 is 08:20:30.123 in UTC; digits beyond the milliseconds are lost.
    EXPECT_EQ(header->date, QDateTime(QDate(2024, 5, 1), QTime(8, 20, 30, 123), Qt::UTC));

    QByteArray repeated = textReport(date);
    // The added line repeats the correct identifier, so the report is refused for the repetition
    // itself and not for a wrong value.
    repeated.replace("Process:", "Identifier:          com.tovrani.Lumaveil\nProcess:");
    EXPECT_FALSE(collector.parseHeader(repeated, QStringLiteral("crash")));
    QByteArray cut = textReport(date);
    // Cuts the report just before its "Binary Images:" line, as if writing had stopped early.
    // Without that line it counts as incomplete.
    cut.truncate(cut.indexOf("\nBinary Images:"));
    EXPECT_FALSE(collector.parseHeader(cut, QStringLiteral("crash")));

    const QByteArray ips = ipsReport(QStringLiteral("2024-05-01T10:20:30+02:00"), QStringLiteral("not-a-uuid"));
    const auto fromIps = collector.parseHeader(ips, QStringLiteral("ips"));
    ASSERT_TRUE(fromIps);
    // An incident that is no UUID does not reject the report; the header just comes without one.
    EXPECT_FALSE(fromIps->incident);
    QByteArray wrongType = ips;
    wrongType.replace("309", "288");
    EXPECT_FALSE(collector.parseHeader(wrongType, QStringLiteral("ips")));
    // Dropping the last three bytes leaves the incident string unclosed, so the second line is no
    // longer valid JSON.
    EXPECT_FALSE(collector.parseHeader(ips.left(ips.size() - 3), QStringLiteral("ips")));

    const QDateTime instant(QDate(2024, 5, 1), QTime(8, 20, 30), Qt::UTC);
    for (const char* text :
        {"2024-05-01 10:20:30.123456 +0200", "2024-05-01 10:20:30 +0200", "2024-05-01T10:20:30.123456+02:00", "2024-05-01T10:20:30+02:00"}) {
        const auto parsed = FeedbackCrashReports::parseReportDate(QString::fromLatin1(text));
        ASSERT_TRUE(parsed) << text;
        // Compared in whole seconds, because two of the four spellings carry a fraction and the
        // expected instant has none.
        EXPECT_EQ(parsed->toSecsSinceEpoch(), instant.toSecsSinceEpoch()) << text;
    }
    EXPECT_FALSE(FeedbackCrashReports::parseReportDate(QStringLiteral("2024-05-01")));

    // The thread line needs a number and, if present, the word "Crashed" with a capital. Text
    // after a double colon and trailing blanks are accepted.
    for (const auto& [headline, matches] :
        std::vector<std::pair<QByteArray, bool>>{{"Thread 0 Crashed:: Dispatch queue: com.apple.main-thread", true}, {"Thread 12:   ", true},
            {"Thread 0 crashed:", false}, {"Thread A:", false}}) {
        QByteArray report = textReport(date);
        report.replace("Thread 0 Crashed:", headline);
        EXPECT_EQ(bool(collector.parseHeader(report, QStringLiteral("crash"))), matches) << headline.toStdString();
    }
}

TEST(FeedbackAttachmentsTest, TheArchiveChecksTheUsersFilesAndPacksTheDiagnostics)
{
    namespace Archive = FeedbackDiagnosticArchive;
    auto file = [](qint64 size) { return FeedbackUploadAttachment{QStringLiteral("f"), {}, QByteArray(qsizetype(size), 'x')}; };
    // validate reports a refusal by throwing, so the text is its message and an empty string means
    // that the files were accepted. The limits are 4 files, 10000000 bytes each and 22000000
    // together.
    auto validationText = [&](const std::vector<FeedbackUploadAttachment>& files) {
        try {
            Archive::validate(files, 4, 10000000, 22000000);
        } catch (const Archive::ValidationError& error) {
            return error.localizedDescription();
        }
        return QString();
    };
    EXPECT_EQ(validationText({file(1), file(1), file(1), file(1), file(1)}), QStringLiteral("Attach up to 4 files."));
    EXPECT_EQ(validationText({file(10000000)}), QString());
    EXPECT_EQ(validationText({file(10000001)}), QStringLiteral("One or more attached files are too large. Please select a smaller file."));
    // Each file is below its own limit, but together they are 23000000 bytes, over the total of
    // 22000000.
    EXPECT_EQ(validationText({file(9000000), file(9000000), file(5000000)}),
        QStringLiteral("Attached files are too large. Please remove a file and try again."));

    // The index counts from 0 and the prefix from 1. The blank and both brackets each become an
    // underscore, which gives two in a row before "final".
    EXPECT_EQ(Archive::stagedFileName(QStringLiteral("report (final).txt"), 0), QStringLiteral("01-report__final_.txt"));
    EXPECT_EQ(Archive::stagedFileName(QStringLiteral("日本.log"), 1), QStringLiteral("02-__.log"));
    EXPECT_EQ(Archive::stagedFileName(QString(), 2), QStringLiteral("03-attachment"));
    // The name is cut to 120 characters and the three of the prefix "01-" come on top.
    EXPECT_EQ(Archive::stagedFileName(QString(130, 'a'), 0).size(), 3 + 120);

    QTemporaryDir temporary;
    Archive::setTemporaryDirectoryForTesting(temporary.path());
    // Both have the same name on purpose: the numbers put in front, 01 and 02, keep one from
    // overwriting the other.
    const std::vector<FeedbackUploadAttachment> diagnostics{
        {QStringLiteral("logs-1.log"), QStringLiteral("text/plain"), QByteArray("log lines")},
        {QStringLiteral("logs-1.log"), QStringLiteral("text/plain"), QByteArray("same name")},
    };
    // The result is the user's file followed by the zip, so the diagnostics take up one of the
    // four places however many there are.
    const auto result = Archive::prepareUploadAttachmentsNow({file(3)}, diagnostics, 4, 10000000, 22000000);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[1].filename, QStringLiteral("feedback-diagnostics.zip"));
    EXPECT_EQ(result[1].contentType, QStringLiteral("application/zip"));
    const QString zip = temporary.path() + QStringLiteral("/out.zip");
    writeFile(zip, result[1].data);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        (QStringList{"feedback-diagnostics/", "feedback-diagnostics/01-logs-1.log", "feedback-diagnostics/02-logs-1.log"}));

    // Four user files leave no room; a small budget drops diagnostics from the end until it fits.
    EXPECT_EQ(Archive::prepareUploadAttachmentsNow({file(1), file(1), file(1), file(1)}, diagnostics, 4, 10000000, 22000000).size(), 4u);
    // Random bytes hardly compress, so 300000 of them cannot fit into 100000 once zipped. The
    // fixed seed gives the same bytes on each run.
    QByteArray noise(300000, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : noise)
        byte = char(generator.bounded(256));
    const std::vector<FeedbackUploadAttachment> large{
        {QStringLiteral("small.log"), {}, QByteArray("tiny")},
        {QStringLiteral("large.bin"), {}, noise},
    };
    const auto fitted = Archive::makeArchive(large, 100000);
    ASSERT_TRUE(fitted);
    EXPECT_LE(fitted->data.size(), 100000);
    // A zip stores its entry names uncompressed, so searching the raw bytes shows which files were
    // kept.
    EXPECT_TRUE(fitted->data.contains("01-small.log"));
    EXPECT_FALSE(fitted->data.contains("02-large.bin"));
    // With nothing to pack there is no archive, not an empty one.
    EXPECT_FALSE(Archive::makeArchive({}, 100000));
    // No temporary root is left behind.
    EXPECT_EQ(QDir(temporary.path()).entryList({QStringLiteral("FeedbackDiagnostics-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    // The setting outlasts this test, while the folder is deleted at its end, so it has to be
    // cleared for later tests.
    Archive::setTemporaryDirectoryForTesting({});
}

#ifdef LUMAVEIL_CRASH_HELPER
TEST(FeedbackAttachmentsTest, AReportOfTheRealCrashHandlerIsCollected)
{
    QTemporaryDir data;
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    // Points the helper's data folder into the temporary one, so the report lands where this test
    // looks and the user's own data stays untouched.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(LUMAVEIL_CRASH_HELPER), {QStringLiteral("segv")});
    ASSERT_TRUE(child.waitForFinished(30000));
    // The helper has to die of the signal. A normal exit would mean that there was no crash to
    // report.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    const QString folder = data.filePath(QStringLiteral("LumaveilCrashHelper/CrashReports"));
    // The helper has its own identifier, and its path is resolved to the canonical one, without
    // links or relative parts, before it is compared with the report's.
    FeedbackCrashReports collector(
        {folder}, {QStringLiteral("com.tovrani.lumaveil.crashhelper"), QFileInfo(QStringLiteral(LUMAVEIL_CRASH_HELPER)).canonicalFilePath()}, {});
    // The report is stamped by a real process, so the real time is used here and not a fixed one.
    const auto attachments = collector.collectAttachments(QDateTime::currentDateTimeUtc());
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_TRUE(attachments[0].filename.endsWith(QStringLiteral(".crash")));
    EXPECT_TRUE(attachments[0].data.contains("Thread 0 Crashed:"));
    // Another program's collector takes nothing of it.
    FeedbackCrashReports other({folder}, {QStringLiteral("com.tovrani.Lumaveil"), std::nullopt}, {});
    EXPECT_TRUE(other.collectAttachments(QDateTime::currentDateTimeUtc()).empty());
}
#endif
