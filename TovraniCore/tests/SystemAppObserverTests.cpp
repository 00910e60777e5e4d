/*
 * Checks AppObserver, which keeps a list of the running processes of one installed program, and
 * the platform helpers it rests on. The tests install a copy of sleep in a temporary root under
 * the agent's path, start it as a child process and follow the observer through its published
 * client list and its log. A client is recognized by its executable's path under the install root,
 * and its version comes from the bundle file there. The observer scans at an interval and also
 * watches clients for their exit, so one ending can be noticed in two ways.
 */
#include "TovraniCore/System/AppObserver.h"

#include "Platform/Log/LogSink.h"
#include "Platform/System/InstalledProgram.h"
#include "Platform/System/ProcessExitWatcher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <unistd.h>

#include <gtest/gtest.h>

using tovrani::AppObserver;

namespace {

const QString identifier = QStringLiteral("com.tovrani.Lumaveil.Wallpaper");
const QString agentPath = QStringLiteral("libexec/lumaveil/LumaveilWallpaper");

// An install root with a copy of sleep(1) installed as the agent, and its bundle file.
class InstalledAgent {
public:
    InstalledAgent()
    {
        // Made canonical because a running process is reported under its resolved path; a
        // temporary directory reached through a symbolic link would otherwise never match.
        root = QDir(directory.path()).canonicalPath();
        install(agentPath);
        writeBundleFile(R"({"id":"com.tovrani.Lumaveil.Wallpaper","version":"1.2","build":"34","executable":"libexec/lumaveil/LumaveilWallpaper"})");
    }

    // Copies the program to `relativePath` under the root.
    QString install(const QString& relativePath) const
    {
        const QString path = root + QLatin1Char('/') + relativePath;
        // QFile::copy() does not create directories.
        QDir().mkpath(QFileInfo(path).path());
        // The copy keeps the permissions of the original, so it can be run. QFile::copy() doesn't
        // overwrite an existing file, so a path has to be removed before it is installed again.
        EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
        return path;
    }

    void writeBundleFile(const QByteArray& contents) const
    {
        const QString path = platform::bundleFilePath(root, identifier);
        QDir().mkpath(QFileInfo(path).path());
        // Replaces the file in one step at commit(), so a scan running meanwhile reads either the
        // old contents or the new, not a half-written file.
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        ASSERT_TRUE(file.commit());
    }

    // Deletes the tree when destroyed. The tests declare the agent before their children, so the
    // processes are killed first.
    QTemporaryDir directory;
    QString root;
};

class Child {
public:
    explicit Child(const QString& program, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(environment);
        // Sleeps for 600 seconds, far beyond the waits in these tests, so the child ends when a
        // test kills it.
        process.start(program, {QStringLiteral("600")});
        // The process ID is valid from here on.
        EXPECT_TRUE(process.waitForStarted());
    }
    ~Child()
    {
        process.kill();
        // Collects the ended process, so it doesn't stay behind as a zombie with its ID still
        // taken.
        process.waitForFinished();
    }
    int pid() const { return int(process.processId()); }
    QProcess process;
};

// Matches a part of the message, in records from any source since the capture began.
bool logged(const platform::ScopedLogCapture& log, const QString& text)
{
    for (const platform::LogRecord& record : log.records())
        if (record.message.contains(text))
            return true;
    return false;
}

// Counts records, not occurrences: a message that holds the text twice adds 1.
int countLogged(const platform::ScopedLogCapture& log, const QString& text)
{
    int count = 0;
    for (const platform::LogRecord& record : log.records())
        count += record.message.contains(text) ? 1 : 0;
    return count;
}

AppObserver::Options fastOptions(const InstalledAgent& agent)
{
    AppObserver::Options options;
    options.installRoot = agent.root;
    // A short interval, so that several scans fit into each 5 second wait.
    options.scanInterval = tovrani::Milliseconds(50);
    return options;
}

} // namespace

TEST(AppObserverTest, SeesTheInstalledAgentStartAndTerminate)
{
    InstalledAgent agent;
    platform::ScopedLogCapture log;
    AppObserver observer(identifier, fastOptions(agent));
    int publications = 0;
    // Stays 0 until the child runs, which keeps the sink from looking it up. After that the sink
    // first notes the ID's appearance and then counts the publications without it.
    int watchedPid = 0;
    bool hasSeenWatched = false;
    int publicationsWithoutWatched = 0;
    const auto subscription = observer.clients.sink([&](const AppObserver::Clients& clients) {
        ++publications;
        if (watchedPid && clients.contains(watchedPid))
            hasSeenWatched = true;
        else if (hasSeenWatched)
            ++publicationsWithoutWatched;
    });
    EXPECT_EQ(publications, 1) << "the current value on subscription";
    EXPECT_TRUE(logged(log, QStringLiteral("Starting AppObserver for com.tovrani.Lumaveil.Wallpaper.")));
    QTRY_VERIFY_WITH_TIMEOUT(logged(log, QStringLiteral("Initial client scan complete: Found 0 clients.")), 5000);
    // The first list of the running subscription is assigned even though nothing changed.
    QTRY_VERIFY_WITH_TIMEOUT(publications >= 3, 5000);
    EXPECT_TRUE(observer.clients->empty());

    Child child(agent.root + QLatin1Char('/') + agentPath);
    watchedPid = child.pid();
    // The version text joins the bundle file's version "1.2" and build "34".
    const QString started = QStringLiteral("Client (PID: %1, version 1.2 (34)) started").arg(child.pid());
    QTRY_VERIFY_WITH_TIMEOUT(logged(log, started), 5000);
    ASSERT_EQ(observer.clients->size(), 1u);
    const AppObserver::Client& client = observer.clients->at(child.pid());
    EXPECT_EQ(client.application.executablePath, agent.root + QLatin1Char('/') + agentPath);
    EXPECT_FALSE(client.application.isTerminated());
    // The difference is taken without its sign, since rounding may put the launch date slightly on
    // either side of now.
    EXPECT_LE(std::abs(client.application.launchDate().secsTo(QDateTime::currentDateTimeUtc())), 60);
    ASSERT_TRUE(client.info);
    EXPECT_EQ(client.info->id, identifier);

    // Saved before the kill, because QProcess reports 0 once the process has ended.
    const int pid = child.pid();
    child.process.kill();
    child.process.waitForFinished();
    const QString terminated = QStringLiteral("Client (PID: %1, version 1.2 (34)) terminated").arg(pid);
    const QString gone = QStringLiteral("Client (PID: %1, version 1.2 (34)) no longer running").arg(pid);
    // The exit watch and the next scan race each other, so either line may come first.
    QTRY_VERIFY_WITH_TIMEOUT(logged(log, terminated) || logged(log, gone), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(observer.clients->empty(), 5000);
    // After the terminated line the list still holds the pid, so its next update follows; after the
    // no-longer-running line the termination watch is gone.
    QTRY_VERIFY_WITH_TIMEOUT(logged(log, gone) || publicationsWithoutWatched >= 2, 5000);
    // Whichever noticed the end first, it must be logged once and not by both.
    EXPECT_EQ(countLogged(log, terminated) + countLogged(log, gone), 1);
    EXPECT_EQ(countLogged(log, started), 1);
}

TEST(AppObserverTest, ProcessesThatOnlyLookLikeTheAgentAreNotClients)
{
    InstalledAgent agent;
    // The same program elsewhere, under the agent's name, even with the agent's desktop entry in its
    // environment.
    const QString elsewhere = agent.install(QStringLiteral("other/LumaveilWallpaper"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE"), QStringLiteral("/usr/share/applications/com.tovrani.Lumaveil.Wallpaper.desktop"));
    Child copy(elsewhere, environment);
    // The same program run from its usual place, under another name and path.
    Child plainSleep(QStringLiteral("/bin/sleep"));

    platform::ScopedLogCapture log;
    AppObserver observer(identifier, fastOptions(agent));
    QTRY_VERIFY_WITH_TIMEOUT(logged(log, QStringLiteral("Initial client scan complete: Found 0 clients.")), 5000);
    // A real agent started afterwards is seen, the look-alikes still not.
    Child real(agent.root + QLatin1Char('/') + agentPath);
    QTRY_VERIFY_WITH_TIMEOUT(observer.clients->size() == 1, 5000);
    EXPECT_TRUE(observer.clients->contains(real.pid()));
    // The comma after the ID keeps a shorter ID from matching the start of a longer one, as 123
    // would in 1234.
    EXPECT_FALSE(logged(log, QStringLiteral("PID: %1,").arg(copy.pid())));
}

TEST(AppObserverTest, AnAgentWithoutReadableBundleInformationIsUnknown)
{
    InstalledAgent agent;
    platform::ScopedLogCapture log;
    AppObserver observer(identifier, fastOptions(agent));
    // The first scan has to be over before the child starts, because clients it finds get no
    // "started" line.
    QTRY_VERIFY_WITH_TIMEOUT(logged(log, QStringLiteral("Initial client scan complete: Found 0 clients.")), 5000);
    // The installation is being replaced: its bundle file is not readable now.
    agent.writeBundleFile("{ not json");
    Child child(agent.root + QLatin1Char('/') + agentPath);
    QTRY_VERIFY_WITH_TIMEOUT(logged(log, QStringLiteral("Client (PID: %1, version Unknown) started").arg(child.pid())), 5000);
    // The process is still listed as a client; it just carries no bundle information.
    EXPECT_FALSE(observer.clients->at(child.pid()).info);
}

TEST(AppObserverTest, FindsAgentsAlreadyRunningAndAReplacedExecutable)
{
    InstalledAgent agent;
    const QString path = agent.root + QLatin1Char('/') + agentPath;
    Child old(path);
    // An update replaces the file: the running process now shows it as deleted, and is still a client.
    ASSERT_TRUE(QFile::remove(path));
    agent.install(agentPath);
    // Runs from the same path as `old` but from the new file, so the two differ in whether their
    // executable is deleted.
    Child current(path);

    platform::ScopedLogCapture log;
    AppObserver observer(identifier, fastOptions(agent));
    QTRY_VERIFY_WITH_TIMEOUT(logged(log, QStringLiteral("Initial client scan complete: Found 2 clients.")), 5000);
    EXPECT_TRUE(observer.clients->at(old.pid()).application.isExecutableDeleted);
    EXPECT_FALSE(observer.clients->at(current.pid()).application.isExecutableDeleted);
    // Clients found by the first scan are reported in its count, not as newly started.
    EXPECT_FALSE(logged(log, QStringLiteral("started")));

    // A client found by the first scan that quits is seen by the list only.
    const int pid = old.pid();
    old.process.kill();
    old.process.waitForFinished();
    QTRY_VERIFY_WITH_TIMEOUT(logged(log, QStringLiteral("Client (PID: %1, version 1.2 (34)) no longer running").arg(pid)), 5000);
    // No exit watch reports clients of the first scan, so the "terminated" line must not appear; a
    // later scan misses the process instead.
    EXPECT_FALSE(logged(log, QStringLiteral("terminated")));
    EXPECT_EQ(observer.clients->size(), 1u);
}

TEST(InstalledProgramTest, ReadsTheBundleFileAndKeepsTheExecutableInsideTheRoot)
{
    InstalledAgent agent;
    const auto program = platform::readInstalledProgram(agent.root, identifier);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->version, QStringLiteral("1.2"));
    EXPECT_EQ(program->executablePath, agent.root + QLatin1Char('/') + agentPath);

    // In order: an executable that climbs out of the root, an absolute path, an empty one, a
    // missing one, and JSON that is not an object. None of them may yield a program.
    for (const QByteArray& contents : {QByteArray(R"({"id":"x","executable":"../../bin/sh"})"), QByteArray(R"({"executable":"/bin/sh"})"),
             QByteArray(R"({"executable":""})"), QByteArray(R"({"id":"x"})"), QByteArray("[1]")}) {
        SCOPED_TRACE(contents.toStdString());
        agent.writeBundleFile(contents);
        EXPECT_FALSE(platform::readInstalledProgram(agent.root, identifier));
    }
    // An identifier with a path separator could name a file elsewhere, so it gets an empty path.
    EXPECT_TRUE(platform::bundleFilePath(agent.root, QStringLiteral("../x")).isEmpty());
    EXPECT_TRUE(platform::bundleFilePath(agent.root, QStringLiteral("a/b")).isEmpty());

    // The root is found by cutting off the program's known place below it: "libexec/lumaveil" for
    // the agent, "bin" for the application.
    EXPECT_EQ(platform::installRoot(QStringLiteral("/opt/lv/libexec/lumaveil/LumaveilWallpaper")), QStringLiteral("/opt/lv"));
    EXPECT_EQ(platform::installRoot(QStringLiteral("/opt/lv/bin/Lumaveil")), QStringLiteral("/opt/lv"));
}

TEST(ProcessExitWatcherTest, AReusedPidCountsAsTheWatchedProcessEnded)
{
    const int me = int(::getpid());
    // A process ID together with its start time names one process, as the ID alone can be given
    // out again.
    const auto start = platform::processStartTime(me);
    ASSERT_TRUE(start);
    // This process under another start time: the pid now belongs to a different process.
    platform::ProcessExitWatcher reused(platform::RunningProcess{me, QString(), false, *start + 1});
    QSignalSpy reusedExits(&reused, &platform::ProcessExitWatcher::exited);
    platform::ProcessExitWatcher alive(platform::RunningProcess{me, QString(), false, *start});
    QSignalSpy aliveExits(&alive, &platform::ProcessExitWatcher::exited);
    // The mismatch is found on construction, so no watch is set up.
    EXPECT_FALSE(reused.isWatching());
    EXPECT_TRUE(alive.isWatching());
    // The signal arrives later, from the event loop; emitted in the constructor, it would be
    // missed by a spy connected afterwards.
    ASSERT_TRUE(reusedExits.wait(5000));
    EXPECT_EQ(aliveExits.count(), 0);
    EXPECT_FALSE((platform::RunningProcess{me, QString(), false, *start}.isTerminated()));
    EXPECT_TRUE((platform::RunningProcess{me, QString(), false, *start + 1}.isTerminated()));
}
