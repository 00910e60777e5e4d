/*
 * Checks the Diagnostics functions inside the test process and the crash handler in child
 * processes, since a crash ends the process it happens in. The fixture points XDG_DATA_HOME at a
 * temporary folder before the reporter starts, and the tests read back the options or the JSON
 * files. The crash tests start the helper program with the kind of crash as its argument, wait for
 * its end and examine the reports folder it leaves. The reporter is shared by the whole process,
 * so the user and the breadcrumbs set by one test are still there in the next unless cleared.
 */
#include "Analytics/Diagnostics.h"

#include "TovraniFoundation/Error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>

using namespace tovrani;
using nlohmann::json;

namespace {

// A file that cannot be opened reads as empty, which makes the parse or the content check that
// follows fail.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts the reporter with its folder under a temporary data folder.
class DiagnosticsTest : public ::testing::Test {
protected:
    // Must come before Diagnostics::start(), which works out the reports folder and stores it; a
    // later change of the variable would not move it.
    void SetUp() override
    {
        previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", previous);
        // The reporter outlives the fixture, so the user would otherwise appear in a later test's
        // events.
        Diagnostics::clearUser();
    }
    QString folder() const { return dir.filePath("TovraniAnalyticsTests/CrashReports"); }

    QTemporaryDir dir;
    QByteArray previous;
};

} // namespace

TEST_F(DiagnosticsTest, StartSetsTheFixedOptionsAndTheDebugOnesOnlyWhenAsked)
{
    const QUrl endpoint(QStringLiteral("https://reports.example/42"));
    Diagnostics::start(endpoint, false);
    auto options = CrashReporter::shared().options();
    EXPECT_EQ(options.endpoint, endpoint);
    EXPECT_FALSE(options.enableAppHangTracking);
    EXPECT_FALSE(options.enableCaptureFailedRequests);
    EXPECT_DOUBLE_EQ(options.tracesSampleRate, 0.2);
    // Without debug these two options are left alone, so they are compared with a default-made
    // object and not with fixed values.
    EXPECT_EQ(options.debug, DiagnosticsOptions().debug);
    EXPECT_EQ(options.diagnosticLevel, DiagnosticsOptions().diagnosticLevel);
    EXPECT_EQ(CrashReporter::shared().reportsFolder(), folder());
    EXPECT_TRUE(QFileInfo(folder()).isDir());

    // A second start builds its options from the defaults again and replaces the stored ones
    // whole.
    Diagnostics::start(endpoint, true);
    options = CrashReporter::shared().options();
    EXPECT_DOUBLE_EQ(options.tracesSampleRate, 1.0);
    EXPECT_TRUE(options.debug);
    EXPECT_EQ(options.diagnosticLevel, DiagnosticsLevel::info);
}

TEST_F(DiagnosticsTest, CapturedEventsAreWrittenWithTheirScope)
{
    Diagnostics::start(QUrl(QStringLiteral("https://reports.example/42")), false);
    Diagnostics::addBreadcrumb(QStringLiteral("opened library"), QStringLiteral("ui"), DiagnosticsLevel::info);
    Diagnostics::setUser(QStringLiteral("u1"), std::nullopt, QStringLiteral("ada"));

    // Diagnostics::capture() returns nothing, so the reporter is asked directly for a path to show
    // that files are written at all. The file is removed to leave just the three events counted
    // below.
    const QString errorFile = CrashReporter::shared().capture(DiagnosticsLevel::error, QStringLiteral("probe"), std::nullopt);
    ASSERT_FALSE(errorFile.isEmpty());
    QFile::remove(errorFile);

    Diagnostics::capture(Error(QStringLiteral("The disk is full.")));
    Diagnostics::capture(std::runtime_error("plain"), QVariantMap{{QStringLiteral("path"), QStringLiteral("/x")}});
    Diagnostics::capture(QStringLiteral("just a message"));

    QStringList files = QDir(folder()).entryList({"event-*.json"}, QDir::Files, QDir::Time | QDir::Reversed);
    ASSERT_EQ(files.size(), 3);
    std::vector<json> events;
    for (const QString& name : files)
        events.push_back(json::parse(readFile(folder() + "/" + name).toStdString()));
    // Names and file times cannot order events written within the same moment, so the message
    // decides. Capitals sort before small letters: "The disk is full.", "just a message", "plain".
    std::sort(events.begin(), events.end(), [](const json& a, const json& b) { return a["message"] < b["message"]; });

    const json& full = events[0]; // "The disk is full."
    EXPECT_EQ(full["level"], "error");
    EXPECT_FALSE(full.contains("extra"));
    // The email was not given, so its key is missing and not null.
    EXPECT_EQ(full["user"], json({{"id", "u1"}, {"username", "ada"}}));
    // The count holds because no other test here adds a breadcrumb to the shared scope.
    ASSERT_EQ(full["breadcrumbs"].size(), 1u);
    EXPECT_EQ(full["breadcrumbs"][0]["message"], "opened library");
    EXPECT_EQ(full["breadcrumbs"][0]["category"], "ui");

    EXPECT_EQ(events[2]["message"], "plain");
    EXPECT_EQ(events[2]["extra"], json({{"path", "/x"}}));

    const json& message = events[1]; // "just a message": a fresh, empty scope
    EXPECT_EQ(message["message"], "just a message");
    // The user is still set at this point; the message event lacks it because it was written with
    // a scope of its own.
    EXPECT_FALSE(message.contains("user"));
    EXPECT_TRUE(message["breadcrumbs"].empty());

    Diagnostics::clearUser();
    EXPECT_FALSE(CrashReporter::shared().currentScope().user.has_value());
}

TEST(CrashHandler, CrashingChildLeavesOneReportWithSignalAndBacktrace)
{
    // The helper's argument, the signal expected to end it, and the two texts expected in its
    // report.
    struct Case {
        const char* kind;
        int signal;
        const char* exceptionType;
        const char* termination;
    };
    const Case cases[] = {
        {"segv", SIGSEGV, "SIGSEGV", "Segmentation fault: 11"},
        {"abort", SIGABRT, "SIGABRT", "Abort trap: 6"},
        {"ill", SIGILL, "SIGILL", "Illegal instruction: 4"},
        {"fpe", SIGFPE, "SIGFPE", "Floating point exception: 8"},
        {"bus", SIGBUS, "SIGBUS", "Bus error: 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QTemporaryDir data;
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        // Added to a copy of the system environment, so the child keeps the rest of what it needs
        // to run.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        child.setProcessEnvironment(environment);
        // The report's time is read to whole seconds below. A start at 10:00:00.500 and a crash at
        // 10:00:00.900 would read as 10:00:00, before the start; one second less allows for that.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        child.start(QStringLiteral(LUMAVEIL_CRASH_HELPER), {QString::fromLatin1(c.kind)});
        // The process id is available once the child has started and is gone after it finishes, so
        // it is taken in between.
        ASSERT_TRUE(child.waitForStarted());
        const qint64 pid = child.processId();
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        // For a child killed by a signal, QProcess on Unix gives the signal number here. The
        // handler must therefore let the process die of the original signal after writing, not
        // exit with a status.
        EXPECT_EQ(child.exitCode(), c.signal);

        const QDir reports(data.filePath("LumaveilCrashHelper/CrashReports"));
        // Unfinished reports have names that start with a dot; without the Hidden filter a
        // leftover one would go unnoticed.
        const QStringList all = reports.entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(all.size(), 1) << all.join(' ').toStdString();
        // Program name, date, time of day as six digits, then the process id.
        EXPECT_TRUE(QRegularExpression(R"(^LumaveilCrashHelper-\d{4}-\d\d-\d\d-\d{6}-\d+\.crash$)").match(all[0]).hasMatch()) << all[0].toStdString();

        const QString report = QString::fromUtf8(readFile(reports.filePath(all[0])));
        EXPECT_TRUE(report.contains(QStringLiteral("\nException Type:  %1 (").arg(QString::fromLatin1(c.exceptionType))));
        EXPECT_TRUE(report.contains(QStringLiteral("\nTermination Signal: %1\n").arg(QString::fromLatin1(c.termination))));
        EXPECT_TRUE(report.startsWith(QStringLiteral("Incident Identifier: ")));
        EXPECT_TRUE(report.contains(QStringLiteral("\nProcess:             LumaveilCrashHelper [%1]\n").arg(pid)));
        EXPECT_TRUE(report.contains(QStringLiteral("\nIdentifier:          com.tovrani.lumaveil.crashhelper\n")));
        EXPECT_TRUE(report.contains(QStringLiteral("\nBinary Images:\n")));

        // The pattern demands a six-digit fraction and an offset of +0000 but captures the text up
        // to the seconds.
        const auto date = QRegularExpression(R"(\nDate/Time:\s+(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\.\d{6} \+0000\n)").match(report);
        ASSERT_TRUE(date.hasMatch());
        const QDateTime when = QDateTime::fromString(date.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUTC();
        EXPECT_GE(QDateTime(when.date(), when.time(), Qt::UTC), before);

        // The backtrace: frames of the helper between the headline and the images.
        const qsizetype start = report.indexOf(QStringLiteral("\nThread 0 Crashed:\n"));
        const qsizetype end = report.indexOf(QStringLiteral("\nBinary Images:\n"));
        ASSERT_GE(start, 0);
        // Skipping empty parts drops the leading line break, and mid(1) drops the "Thread 0
        // Crashed:" headline, which leaves the frames.
        const QStringList frames = report.mid(start, end - start).split('\n', Qt::SkipEmptyParts).mid(1);
        EXPECT_GE(frames.size(), 3);
        // Each frame must show an address, and at least one must come from the helper itself.
        EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](const QString& f) { return f.contains(QStringLiteral("[0x")); }));
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const QString& f) { return f.contains(QStringLiteral("LumaveilCrashHelper")); }));
    }
}

// A second thread that faults while the first thread's report is written waits for it: the report is
// whole, and no unfinished one is left.
TEST(CrashHandler, ASecondThreadsFaultWaitsForTheFirstThreadsReport)
{
    // The outcome depends on how the two threads meet, so one good run would say little.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        QTemporaryDir data;
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(LUMAVEIL_CRASH_HELPER), {QStringLiteral("two-threads")});
        // The second thread searches the folder without pause until it sees an unfinished report,
        // so the wait is longer here than for a plain crash.
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(child.exitCode(), SIGSEGV);
        const QDir reports(data.filePath("LumaveilCrashHelper/CrashReports"));
        const QStringList all = reports.entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(all.size(), 1) << all.join(' ').toStdString();
        EXPECT_TRUE(all[0].endsWith(QLatin1String(".crash")) && !all[0].startsWith(QLatin1Char('.'))) << all[0].toStdString();
        // The images come after the backtrace, so their heading shows that the report got past it.
        EXPECT_TRUE(readFile(reports.filePath(all[0])).contains("\nBinary Images:\n"));
    }
}

// The next start puts in place what a process that ended while writing its report left unfinished, and
// removes what says nothing; a report its running process may still be writing is left to it.
TEST(CrashHandler, AStartCompletesTheReportsAnEndedProcessLeftUnfinished)
{
    QTemporaryDir data;
    const QString folder = data.filePath("LumaveilCrashHelper/CrashReports");
    // The folder is made and filled by the test, so the helper finds these files when it starts.
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForFinished(30000));
    const QString endedPid = QString::number(ended.processId());
    // The test's own process is certain to be running while the helper looks at the files.
    const QString livePid = QString::number(QCoreApplication::applicationPid());
    // Breaks off in the middle of the first frame, with no line break at the end.
    const QByteArray begun =
        "Incident Identifier: 0A8C1E6B-52D4-4C57-9E0F-3D1B7A2F9C11\nProcess:             LumaveilCrashHelper [" + endedPid.toUtf8()
        + "]\nDate/Time:           2026-01-01 10:10:10.000000 +0000\n\nException Type:  SIGSEGV (Segmentation fault)\nThread 0 Crashed:\n0 ";
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QString cut = QStringLiteral("LumaveilCrashHelper-2026-01-01-101010-%1.crash").arg(endedPid);
    // An unfinished report is named like the finished one, with a dot in front and ".tmp" behind.
    // Completing it means giving it the name in `cut`.
    write(QLatin1Char('.') + cut + QStringLiteral(".tmp"), begun);
    // This one stops inside its first line and the next is empty; neither holds anything worth
    // keeping, and both must be gone afterwards.
    write(QStringLiteral(".LumaveilCrashHelper-2026-01-01-101011-%1.crash.tmp").arg(endedPid), "Incident Identifier: 0A8C");
    write(QStringLiteral(".LumaveilCrashHelper-2026-01-01-101012-%1.crash.tmp").arg(endedPid), {});
    const QString writing = QStringLiteral(".LumaveilCrashHelper-2026-01-01-101013-%1.crash.tmp").arg(livePid);
    write(writing, begun);

    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    child.setProcessEnvironment(environment);
    // "none" matches no crash kind, so the helper starts the handler, which does the tidying, and
    // ends normally with status 3.
    child.start(QStringLiteral(LUMAVEIL_CRASH_HELPER), {QStringLiteral("none")});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 3);

    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    // A dot sorts before letters, so the file still being written comes first.
    EXPECT_EQ(left, (QStringList{writing, cut}));
    const QByteArray completed = readFile(folder + QLatin1Char('/') + cut);
    // What was already written stays byte for byte, and the closing note is put after it.
    EXPECT_TRUE(completed.startsWith(begun)) << completed.toStdString();
    EXPECT_TRUE(completed.endsWith("[The report ends here: the process ended before it was written in full.]\n")) << completed.toStdString();
    // The running process's file must keep its content as well as its name.
    EXPECT_EQ(readFile(folder + QLatin1Char('/') + writing), begun);
}
