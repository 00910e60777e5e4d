/*
 * Drives ClientManager, which keeps one wallpaper agent running, through a replaceable
 * environment. A test publishes a map of running clients, the manager reacts to it, and the
 * fixture records the launches and requests to quit that come out. Nothing is really started by
 * the recorded launch, so a test has to report the new agent as running itself. Much of the
 * manager's work runs in the event loop, so tests wait for its started signal or poll for a result
 * before they check that something did not happen. Two tests use real processes: one for launches
 * that fail, one to read a child's environment.
 */
#include "Lumaveil/App/Services/ClientManager.h"
#include "Lumaveil/App/tests/AppTestSupport.h"

#include "Lumaveil/Playback/PlayerManager.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Screens/FakeScreenProvider.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/time.h>
#include <utime.h>

using namespace lumaveil;
using Clients = ClientManager::Clients;

namespace {

// A failed ASSERT only leaves this helper: the test is marked as failed, but the caller carries
// on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sets access and modification time together, in whole seconds.
void setModified(const QString& path, const QDateTime& date)
{
    struct utimbuf times {};
    times.actime = times.modtime = time_t(date.toSecsSinceEpoch());
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// An installation with the agent's bundle information and executable, as the build lays it out.
struct Installation {
    // The members are initialised in this order and each path is built from the one before, so dir
    // has to stay first. The folder is deleted along with the Installation.
    QTemporaryDir dir;
    QString root = dir.path() + "/install";
    QString agent = root + "/libexec/lumaveil/LumaveilWallpaper";

    Installation(const QString& version = "1.0.0", const QString& build = "7")
    {
        // Written before the date is set back, since writing would make the file new again.
        writeFile(agent, "#!/bin/sh\n");
        writeBundle(version, build);
        // Older than any process of this boot.
        setModified(agent, QDateTime::currentDateTimeUtc().addYears(-5));
    }
    // Can be called again later to overwrite the information, as if another build had been
    // installed under a running manager.
    void writeBundle(const QString& version, const QString& build)
    {
        writeFile(root + "/share/lumaveil/bundles/com.tovrani.Lumaveil.Wallpaper.json",
            QStringLiteral(R"({"id":"com.tovrani.Lumaveil.Wallpaper","version":"%1","build":"%2","executable":"libexec/lumaveil/LumaveilWallpaper"})")
                .arg(version, build)
                .toUtf8());
    }
};

// The defaults describe an agent that matches a fresh Installation, version 1.0.0 and build 7, so
// a test changes only the property it is about.
ClientManager::Client client(int pid, const QString& executable, bool deleted = false, quint64 startTime = 100)
{
    ClientManager::Client c;
    c.application = platform::RunningProcess{pid, executable, deleted, startTime};
    c.info = tovrani::BundleInfo(QString("com.tovrani.Lumaveil.Wallpaper"), QString("1.0.0"), QString("7"));
    return c;
}

// The order of the members matters: players refers to suite and screens, and manager comes last so
// that it is destroyed first, while the players, clients and recording lists it uses still exist.
struct SupervisorFixture : ::testing::Test {
    QTemporaryDir settingsDir;
    platform::UserDefaults suite{"Z8M4Q2XK7T.group.com.tovrani.Lumaveil", settingsDir.path()};
    platform::FakeScreenProvider screens;
    PlayerManager players{suite, false, screens};
    Installation installation;
    tovrani::Published<Clients> clients;
    QList<QString> launches;
    QStringList terminations;
    qint64 nextPid = 500;
    std::unique_ptr<ClientManager> manager;

    // Points at the fixture's own members, so a manager made from it must not outlive the fixture.
    // Tests change single fields of the returned copy.
    ClientManager::Environment environment()
    {
        ClientManager::Environment e;
        e.installRoot = installation.root;
        e.clients = &clients;
        e.playerManager = &players;
        // Always succeeds, handing out 500, 501 and so on. The clients map is left alone until
        // reportRunning is called.
        e.launch = [this](const QString& executable, QString&) -> std::optional<qint64> {
            launches << executable;
            return nextPid++;
        };
        // Records the request only; the clients stay in the map until the test takes them out,
        // which lets it choose when an agent quits.
        e.requestTermination = [this](const QString& pids) { terminations << pids; };
        return e;
    }

    // The manager is made while the map is still empty, and the initial clients then reach it as a
    // published change.
    void start(Clients initial)
    {
        manager = std::make_unique<ClientManager>(nullptr, environment());
        clients = std::move(initial);
    }

    // Reports a launched agent as running, as the observer would.
    void reportRunning(int pid)
    {
        // Changes a copy and publishes it once, so the clients already in the map are kept.
        Clients now = clients.value();
        now[pid] = client(pid, installation.agent);
        clients = std::move(now);
    }
};

} // namespace

// Asks isValidClient directly about one defect at a time, then checks that terminateInvalidClients
// gathers the failing clients in one request and logs a reason for each.
TEST_F(SupervisorFixture, ValidityTable)
{
    manager = std::make_unique<ClientManager>(nullptr, environment());
    const QString other = installation.dir.path() + "/other/LumaveilWallpaper";
    // The other copy really exists on disk, so it is turned down for its path and not for being
    // absent.
    writeFile(other, "x");
    struct Case {
        const char* name;
        ClientManager::Client client;
        bool valid;
    };
    std::vector<Case> cases{
        {"current", client(1, installation.agent), true},
        {"no executable", client(2, QString()), false},
        {"other copy", client(3, other), false},
        {"replaced binary", client(4, installation.agent, true), false},
    };
    platform::ScopedLogCapture capture;
    for (const Case& c : cases)
        EXPECT_EQ(manager->isValidClient(c.client), c.valid) << c.name;

    // A rebuilt executable is newer than the process: outdated.
    setModified(installation.agent, QDateTime::currentDateTimeUtc());
    // The executable was modified just now and the process has start time 0, so the file is the
    // newer of the two.
    EXPECT_FALSE(manager->isValidClient(client(5, installation.agent, false, 0)));
    // The capture began before the table was run, so the count includes what those cases logged.
    EXPECT_EQ(apptest::messagesContaining(capture, "Executable was modified after process launch - process is outdated").size(), 2);

    // Another version on disk than at start-up.
    setModified(installation.agent, QDateTime::currentDateTimeUtc().addYears(-5));
    // The executable has been dated back again, which leaves the version as the only difference:
    // the client is 1.0.0 build 7, the disk now says 2.0.0 build 8.
    installation.writeBundle("2.0.0", "8");
    EXPECT_FALSE(manager->isValidClient(client(6, installation.agent)));

    clients = Clients{{2, client(2, QString())}, {3, client(3, other)}, {4, client(4, installation.agent, true)}};
    // Drops the messages of the checks above, so the counts below belong to this one call.
    capture.sink().clear();
    manager->terminateInvalidClients(false);
    // One request for all three, with the identifiers joined by commas in the map's key order.
    EXPECT_EQ(terminations, QStringList{"2,3,4"});
    EXPECT_EQ(apptest::messagesContaining(capture, "Client 2 has no bundle URL").size(), 1);
    EXPECT_EQ(apptest::messagesContaining(capture, "Client 3 has wrong bundle URL: ").size(), 1);
    const auto mismatch = apptest::messagesContaining(capture, "Client 4 version mismatch - Running: ");
    ASSERT_EQ(mismatch.size(), 1);
    EXPECT_TRUE(mismatch.first().contains("Version outdated, Build outdated")) << mismatch.first().toStdString();
    EXPECT_EQ(apptest::messagesContaining(capture, "Terminating invalid clients: (2,3,4)").size(), 1);
}

TEST_F(SupervisorFixture, StartUpWithoutAgentLaunchesOneAndStartsWatching)
{
    platform::ScopedLogCapture capture;
    start({});
    reportRunning(int(nextPid));
    // The spy is made before the event loop runs again, so a signal sent from the loop is not
    // missed.
    QSignalSpy started(manager.get(), &ClientManager::started);
    ASSERT_TRUE(started.wait(5000));
    EXPECT_EQ(launches.size(), 1);
    EXPECT_TRUE(terminations.isEmpty());
    EXPECT_EQ(apptest::messagesContaining(capture, "Valid client running: false").size(), 1);
}

// Two unusable agents, one from another path and one whose binary was replaced, have to be gone
// before a new one is launched.
TEST_F(SupervisorFixture, StartUpWithInvalidAgentsAsksThemToQuitOnce)
{
    const QString other = installation.dir.path() + "/other/LumaveilWallpaper";
    writeFile(other, "x");
    manager = std::make_unique<ClientManager>(nullptr, environment());
    clients = Clients{{11, client(11, other)}, {12, client(12, installation.agent, true)}};
    QTRY_COMPARE_WITH_TIMEOUT(terminations, QStringList{"11,12"}, 5000);
    // One agent runs per user: the new one starts once the old ones have quit.
    EXPECT_TRUE(launches.isEmpty());
    // One of the two has quit; the other still holds back the launch.
    clients = Clients{{12, client(12, installation.agent, true)}};
    EXPECT_TRUE(launches.isEmpty());
    clients = Clients{};
    QTRY_COMPARE_WITH_TIMEOUT(launches.size(), 1, 5000);
    // Still a single entry: the agent that lingered was not asked a second time.
    EXPECT_EQ(terminations, QStringList{"11,12"});
    reportRunning(500);
    QSignalSpy started(manager.get(), &ClientManager::started);
    // The start may already have completed while the lines above ran the event loop, and then no
    // further signal would come; hence the check of isStarted first.
    ASSERT_TRUE(manager->isStarted() || started.wait(5000));
    EXPECT_TRUE(manager->isClientRunning());
}

TEST_F(SupervisorFixture, StartUpWithCurrentAgentDoesNothing)
{
    platform::ScopedLogCapture capture;
    start({{21, client(21, installation.agent)}});
    QSignalSpy started(manager.get(), &ClientManager::started);
    // Once started has arrived the manager has made its decision, which gives the two empty lists
    // below their meaning.
    ASSERT_TRUE(started.wait(5000));
    EXPECT_TRUE(launches.isEmpty());
    EXPECT_TRUE(terminations.isEmpty());
    EXPECT_EQ(apptest::messagesContaining(capture, "Valid client running: true").size(), 1);
}

TEST_F(SupervisorFixture, QuickPlayingWritesLaunchOnceAndAQuitStopsPlayback)
{
    start({{21, client(21, installation.agent)}});
    QSignalSpy started(manager.get(), &ClientManager::started);
    ASSERT_TRUE(started.wait(5000));
    // The first value of the running state is not a quit.
    EXPECT_EQ(players.configuration().value().playbackState, PlaybackState::stopped);

    platform::ScopedLogCapture capture;
    PlayerConfiguration playing = players.configuration().value();
    playing.playbackState = PlaybackState::playing;
    players.save(playing);
    // The agent goes away while playing: playback stops and nothing is relaunched.
    clients = Clients{};
    // Checked without waiting: playback has to be stopped by the time the assignment to clients
    // returns.
    EXPECT_EQ(players.configuration().value().playbackState, PlaybackState::stopped);
    EXPECT_EQ(apptest::messagesContaining(capture, "Client quit while playback was active - stopping playback").size(), 1);
    EXPECT_TRUE(launches.isEmpty());

    // isLooping goes true, false, true, so each save differs from the one before and counts as a
    // change. Three requests to play should give one launch and two skipped duplicates.
    for (int i = 0; i < 3; ++i) {
        PlayerConfiguration again = players.configuration().value();
        again.playbackState = PlaybackState::playing;
        again.isLooping = i % 2 == 0;
        players.save(again);
    }
    QTRY_COMPARE_WITH_TIMEOUT(launches.size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(
        apptest::messagesContaining(capture, "Client launch already in progress, skipping duplicate launch request.").size(), 2, 5000);
    // 500 is the first identifier the recorded launch hands out, and only one launch was made.
    reportRunning(500);
    QTRY_VERIFY_WITH_TIMEOUT(manager->isClientRunning(), 5000);
    EXPECT_EQ(launches.size(), 1);
}

TEST_F(SupervisorFixture, AnAgentThatCannotStartIsAnAlertAndTheNextLaunchWaitsForItsDismissal)
{
    // Each damage is done after the supervisor is made, so it is set up with a sound installation
    // and fails only when it launches.
    struct Case {
        const char* name;
        std::function<void(const QString& agent)> damage;
    };
    const Case cases[] = {
        {"not executable", [](const QString& agent) { QFile::setPermissions(agent, QFile::ReadOwner | QFile::WriteOwner); }},
        // Present and runnable when the supervisor is made, gone when it launches.
        {"missing", [](const QString& agent) { QFile::remove(agent); }},
    };
    // The alert waits for a window to show in.
    QQuickWindow window;
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new installation for each case, because the damage is not undone.
        Installation broken;
        QFile::setPermissions(broken.agent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        tovrani::FakeDialogService dialogs;
        tovrani::DialogService::setShared(&dialogs);
        // Declared after dialogs and so run before dialogs is destroyed, also when an ASSERT
        // leaves the test early: the shared pointer never outlives the service.
        const auto restore = qScopeGuard([] { tovrani::DialogService::setShared(nullptr); });
        ClientManager::Environment e = environment();
        e.installRoot = broken.root;
        // The real start of a process.
        e.launch = nullptr;
        auto supervisor = std::make_unique<ClientManager>(nullptr, e);
        c.damage(broken.agent);
        // Publishing an empty map tells the supervisor that no agent runs, which leads to the
        // launch that fails.
        clients = Clients{};
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.alerts().size() == 1; }, 10000));
        const tovrani::Alert& alert = dialogs.alerts().front();
        EXPECT_EQ(alert.messageText, QStringLiteral("The wallpaper agent couldn't be started"));
        EXPECT_TRUE(alert.informativeText.contains(supervisor->clientUrl())) << alert.informativeText.toStdString();
        EXPECT_TRUE(alert.informativeText.contains(QStringLiteral("unchanged")));

        // While the alert is up a request to launch is a duplicate; after it, a launch tries again.
        auto duplicate = supervisor->launchClient(false);
        // This request finishes although the first launch is still waiting for its alert, and the
        // count stays at one.
        tovrani::waitFor(duplicate);
        EXPECT_EQ(dialogs.alerts().size(), 1);
        ASSERT_TRUE(dialogs.answerAlert(0));
        QSignalSpy started(supervisor.get(), &ClientManager::started);
        ASSERT_TRUE(supervisor->isStarted() || started.wait(5000));
        // Not waited for here: this launch fails as well and stays pending until its alert is
        // answered, which happens only further down.
        tovrani::spawn(supervisor->launchClient(false), QStringLiteral("Second launch"));
        // The list keeps answered alerts, so the second failure shows as a size of 2.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.alerts().size() == 2; }, 10000));
        ASSERT_TRUE(dialogs.answerAlert(0));
        supervisor.reset();
    }
}

// Another copy's agents (the same installation, folders of their own) are neither used nor replaced,
// outdated or not: this copy starts its own agent and asks none of them to quit.
TEST_F(SupervisorFixture, AnotherCopysAgentsAreNeitherUsedNorReplaced)
{
    ClientManager::Environment e = environment();
    // The recorded launch counts from 500, so 31 and 32 pass for another copy's agents and
    // anything launched here for this copy's own.
    e.sharesFolders = [](const ClientManager::Client& c) { return c.application.processIdentifier >= 500; };
    manager = std::make_unique<ClientManager>(nullptr, e);
    // Client 31 would be valid in every other respect and 32 has a replaced binary; neither may
    // stop the launch or be asked to quit.
    clients = Clients{{31, client(31, installation.agent)}, {32, client(32, installation.agent, true)}};
    QTRY_COMPARE_WITH_TIMEOUT(launches.size(), 1, 5000);
    reportRunning(500);
    QSignalSpy started(manager.get(), &ClientManager::started);
    ASSERT_TRUE(manager->isStarted() || started.wait(5000));
    EXPECT_TRUE(manager->isClientRunning());
    EXPECT_TRUE(terminations.isEmpty());
    // With true even a valid agent is asked to quit, yet only 500 is named: 31 and 32 are still in
    // the map and are passed over.
    manager->terminateInvalidClients(true);
    EXPECT_EQ(terminations, QStringList{"500"});
}

// Two programs work in the same folders when each kind of folder is the same: as named, or where an
// unset variable leaves it below the same home.
TEST(ClientManagerFolders, SameFoldersComparesEachKindOfFolder)
{
    // HOME is the same in every environment, so a variable that is left out falls back to the same
    // place on both sides.
    const auto environment = [](std::initializer_list<std::pair<const char*, const char*>> values) {
        QProcessEnvironment e;
        e.insert(QStringLiteral("HOME"), QStringLiteral("/home/ada"));
        for (const auto& [name, value] : values)
            e.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        return e;
    };
    // XDG_DATA_HOME is left unset on purpose, so that the cases can compare a set or a relative
    // value with the default below HOME.
    const QProcessEnvironment base = environment({{"XDG_CONFIG_HOME", "/home/ada/.config"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}});
    struct Case {
        const char* name;
        QProcessEnvironment other;
        bool same;
    };
    // In the first case the trailing slash and the extra DISPLAY must make no difference. The
    // relative "data" in the last counts as unset, so it equals the base.
    const Case cases[] = {
        {"the same", environment({{"XDG_CONFIG_HOME", "/home/ada/.config/"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"DISPLAY", ":1"}}), true},
        {"other configuration", environment({{"XDG_CONFIG_HOME", "/tmp/copy/config"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}), false},
        {"other data", environment({{"XDG_CONFIG_HOME", "/home/ada/.config"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"XDG_DATA_HOME", "/tmp/d"}}),
            false},
        {"other runtime", environment({{"XDG_CONFIG_HOME", "/home/ada/.config"}, {"XDG_RUNTIME_DIR", "/tmp/run"}}), false},
        {"other system root",
            environment({{"XDG_CONFIG_HOME", "/home/ada/.config"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"LUMAVEIL_SYSTEM_ROOT", "/tmp/s"}}),
            false},
        {"a relative value is ignored",
            environment({{"XDG_CONFIG_HOME", "/home/ada/.config"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"XDG_DATA_HOME", "data"}}), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClientManager::sameFolders(base, c.other), c.same) << c.name;

    // A running process's environment, as it was started with.
    QProcess process;
    // Starts from the real environment, so that cat is still found through PATH, and replaces a
    // single variable.
    QProcessEnvironment started = QProcessEnvironment::systemEnvironment();
    started.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/tmp/another-copy"));
    process.setProcessEnvironment(started);
    // Without arguments cat reads its input until that is closed, so the process is sure to be
    // alive while its environment is read.
    process.start(QStringLiteral("cat"));
    ASSERT_TRUE(process.waitForStarted());
    const auto read = ClientManager::environmentOf(int(process.processId()));
    // Closing the input ends cat. This comes before the assertions, so a failed one does not leave
    // the child running.
    process.closeWriteChannel();
    process.waitForFinished();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->value(QStringLiteral("XDG_CONFIG_HOME")), QStringLiteral("/tmp/another-copy"));
    // No process has the identifier -1, and the answer is an empty optional, not an empty
    // environment.
    EXPECT_FALSE(ClientManager::environmentOf(-1).has_value());
}
