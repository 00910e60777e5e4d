#include "LumaveilDaemon/DaemonServer.h"
#include "LumaveilDaemon/LogThrottle.h"
#include "LumaveilDaemon/tests/HelperCalls.h"

#include "XPCRoutes/Routes.h"

#include "Platform/IPC/IpcClient.h"
#include "Platform/IPC/IpcFrame.h"
#include "Platform/System/ProcessControl.h"

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/FileLock.h"

#include "Testing/HostilePlists.h"
#include "Testing/RawConnection.h"
#include "Testing/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <vector>
#include <sys/resource.h>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <grp.h>

using namespace lumaveil;
using lumaveil::testing::acceptsConnections;
using lumaveil::testing::repairAs;
using platform::IpcError;
using tovrani::testing::readFile;
using tovrani::testing::waitUntil;

namespace {

// The build tree mirrors the install tree: test programs sit in tests/, the daemon in libexec/lumaveil/.
QString daemonPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/lumaveil/LumaveilDaemon"));
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// QCoro's waitFor never returns when the task throws, so results are settled inside a coroutine.
template <typename T>
tovrani::Task<std::variant<T, IpcError::Kind>> settle(tovrani::Task<T> task)
{
    try {
        co_return co_await task;
    } catch (const IpcError& error) {
        co_return error.kind();
    }
}

template <typename T>
std::variant<T, IpcError::Kind> result(tovrani::Task<T> task)
{
    auto settled = settle(std::move(task));
    return tovrani::waitFor(settled);
}

// The real daemon on a socket in a temporary folder, serving this test program as the current user.
class RunningDaemon {
public:
    // `fileLimit`: the daemon's RLIMIT_NOFILE, when given. `captureLog`: its log lines (stderr) are kept
    // for log() instead of passed through.
    // `socketName`: the socket's path below the temporary folder.
    explicit RunningDaemon(QStringList policyArguments = {}, std::optional<rlim_t> fileLimit = {}, bool captureLog = false,
        QString socketName = QStringLiteral("daemon.sock"))
        : m_socketName(std::move(socketName))
    {
        QDir().mkpath(systemRoot());
        if (policyArguments.isEmpty())
            policyArguments = {QStringLiteral("--allow-uid"), QString::number(getuid()), QStringLiteral("--allow-executable"),
                QCoreApplication::applicationFilePath()};
        process.setProcessChannelMode(captureLog ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        if (fileLimit)
            process.setChildProcessModifier([limit = *fileLimit] {
                const rlimit files{limit, limit};
                ::setrlimit(RLIMIT_NOFILE, &files);
            });
        process.start(
            daemonPath(), QStringList{QStringLiteral("--socket"), socketPath(), QStringLiteral("--system-root"), systemRoot()} + policyArguments);
        started = process.waitForStarted() && waitUntil([this] { return acceptsConnections(socketPath()); }, 30000);
    }
    ~RunningDaemon()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGCONT);
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    QByteArray log()
    {
        m_log += process.readAllStandardError();
        return m_log;
    }

    QString socketPath() const { return dir.filePath(m_socketName); }
    QString systemRoot() const { return dir.filePath(QStringLiteral("root")); }
    QString storePath() const { return systemRoot() + QStringLiteral("/Library/Application Support/com.apple.idleassetsd"); }

    platform::IpcEndpoint endpoint() const { return {socketPath(), getuid(), getuid(), tovrani::Milliseconds(10000)}; }

    QTemporaryDir dir;
    QProcess process;
    bool started = false;

private:
    QString m_socketName;
    QByteArray m_log;
};

// The smallest catalog of the store's own format.
const QByteArray minimalCatalog = R"({"localizationVersion": "1", "initialAssetCount": 0, "assets": [], "categories": [], "version": 1})";

void writeFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

void makeStore(const QString& store, bool complete)
{
    for (const QString& folder : {QString(), QStringLiteral("/Customer"), QStringLiteral("/snapshots"), QStringLiteral("/Customer/4KSDR240FPS")}) {
        if (!complete && (folder == QLatin1String("/snapshots") || folder == QLatin1String("/Customer/4KSDR240FPS")))
            continue;
        QDir().mkpath(store + folder);
        chmod(QFile::encodeName(store + folder).constData(), 0700);
    }
    if (complete)
        writeFile(store + QStringLiteral("/Customer/entries.json"), minimalCatalog, 0600);
}

} // namespace

TEST(DaemonServer, AnswersPingWithThePrefixedMessage)
{
    RunningDaemon daemon;
    ASSERT_TRUE(daemon.started);
    platform::IpcClient client(daemon.endpoint());
    EXPECT_EQ(std::get<QString>(result(client.send(Routes::ping(), QStringLiteral("Ping from Lumaveil app")))),
        QStringLiteral("LumaveilDaemon received: Ping from Lumaveil app"));
    EXPECT_EQ(std::get<QString>(result(client.send(Routes::ping(), QString()))), QStringLiteral("LumaveilDaemon received: "));
}

// Stopped as systemd stops it (SIGTERM), the daemon ends normally and takes its socket file with it.
TEST(DaemonServer, EndingOnSigtermRemovesTheSocketFile)
{
    RunningDaemon daemon({}, {}, false, QStringLiteral("run/daemon.sock"));
    ASSERT_TRUE(daemon.started) << "the socket's missing last folder is made";
    ASSERT_TRUE(QFileInfo::exists(daemon.socketPath()));
    daemon.process.terminate();
    ASSERT_TRUE(daemon.process.waitForFinished(30000));
    EXPECT_EQ(daemon.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(daemon.process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(daemon.socketPath()));
}

// A socket path with several missing folders makes none of them and the daemon does not start.
TEST(DaemonServer, ASocketPathWithMissingFoldersAboveItsOwnIsRefused)
{
    QTemporaryDir dir;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(daemonPath(), {QStringLiteral("--socket"), dir.filePath(QStringLiteral("a/b/c.sock")), QStringLiteral("--system-root"),
                                    dir.filePath(QStringLiteral("root"))});
    const bool ended = process.waitForFinished(30000);
    if (!ended) {
        process.kill();
        process.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the daemon started";
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("does not exist"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a"))));
}

TEST(DaemonServer, RefusesClientsOfAnotherUidOrExecutable)
{
    const QStringList policies[] = {
        {QStringLiteral("--allow-uid"), QString::number(getuid() + 1), QStringLiteral("--allow-executable"), QCoreApplication::applicationFilePath()},
        {QStringLiteral("--allow-uid"), QString::number(getuid()), QStringLiteral("--allow-executable"), QStringLiteral("/usr/bin/true")},
    };
    for (const QStringList& policy : policies) {
        RunningDaemon daemon(policy);
        ASSERT_TRUE(daemon.started);
        makeStore(daemon.storePath(), true);
        platform::IpcClient client(daemon.endpoint());
        // The refusal arrives as its own answer, or (on a loaded machine, when the server has closed the
        // connection before the request is written) as the broken connection; never as a reply.
        for (const auto kind : {std::get<IpcError::Kind>(result(client.send(Routes::ping(), QStringLiteral("x")))),
                 std::get<IpcError::Kind>(result(client.send(Routes::fixLegacyFilePermissions())))})
            EXPECT_TRUE(kind == IpcError::Kind::peerRejected || kind == IpcError::Kind::connectionFailed) << int(kind);
        EXPECT_EQ(modeOf(daemon.storePath()), mode_t(0700)) << "a refused client reached a handler";
    }
}

TEST(DaemonServer, RepairsTheLegacyStoreForTheCallingUser)
{
    RunningDaemon daemon;
    ASSERT_TRUE(daemon.started);
    platform::IpcClient client(daemon.endpoint());
    const QString store = daemon.storePath();

    // No store at all: nothing to do.
    EXPECT_TRUE(std::get<bool>(result(client.send(Routes::fixLegacyFilePermissions()))));
    EXPECT_FALSE(QFileInfo::exists(store));

    // Only the store and Customer: those two change, the rest is skipped and not created.
    makeStore(store, false);
    EXPECT_TRUE(std::get<bool>(result(client.send(Routes::fixLegacyFilePermissions()))));
    EXPECT_EQ(modeOf(store), mode_t(0755));
    EXPECT_EQ(modeOf(store + QStringLiteral("/Customer")), mode_t(0755));
    EXPECT_FALSE(QFileInfo::exists(store + QStringLiteral("/Customer/entries.json")));

    makeStore(store, true);
    const QString catalog = store + QStringLiteral("/Customer/entries.json");
    // Run as root, the store first belongs to root with another group, so the owner check sees the
    // helper's chown.
    const bool canGiveAway = geteuid() == 0;
    const gid_t strangerGroup = 54321;
    if (canGiveAway) {
        for (const char* entry : {"", "/Customer", "/snapshots", "/Customer/4KSDR240FPS", "/Customer/entries.json"})
            ASSERT_EQ(::chown(QFile::encodeName(store + QString::fromLatin1(entry)).constData(), 0, strangerGroup), 0) << entry;
    }
    EXPECT_TRUE(std::get<bool>(result(client.send(Routes::fixLegacyFilePermissions()))));
    for (const char* folder : {"", "/Customer", "/snapshots", "/Customer/4KSDR240FPS"}) {
        EXPECT_EQ(modeOf(store + QString::fromLatin1(folder)), mode_t(0755)) << folder;
        EXPECT_EQ(QFileInfo(store + QString::fromLatin1(folder)).ownerId(), getuid()) << folder;
    }
    EXPECT_EQ(modeOf(catalog), mode_t(0644));
    EXPECT_EQ(QFileInfo(catalog).ownerId(), getuid());
    EXPECT_EQ(QFileInfo(catalog).groupId(), getgid());
    if (!canGiveAway)
        std::fprintf(stderr, "note: not root, so the store already belonged to the caller before the repair\n");
}

TEST(DaemonServer, RefusesSymlinksAndHardLinksAndLeavesTheirTargetsAlone)
{
    RunningDaemon daemon;
    ASSERT_TRUE(daemon.started);
    platform::IpcClient client(daemon.endpoint());
    const QString store = daemon.storePath();
    const QString outside = daemon.dir.filePath(QStringLiteral("secret"));
    QFile secret(outside);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    chmod(QFile::encodeName(outside).constData(), 0600);
    const QString outsideFolder = daemon.dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(outsideFolder);
    chmod(QFile::encodeName(outsideFolder).constData(), 0700);

    struct Plant {
        const char* name;
        std::function<void(const QString& store)> plant;
    };
    const Plant plants[] = {
        {"symlinked catalog",
            [&](const QString& s) {
                QFile::remove(s + QStringLiteral("/Customer/entries.json"));
                QFile::link(outside, s + QStringLiteral("/Customer/entries.json"));
            }},
        {"hard-linked catalog",
            [&](const QString& s) {
                QFile::remove(s + QStringLiteral("/Customer/entries.json"));
                ::link(QFile::encodeName(outside).constData(), QFile::encodeName(s + QStringLiteral("/Customer/entries.json")).constData());
            }},
        {"symlinked folder",
            [&](const QString& s) {
                QDir(s + QStringLiteral("/snapshots")).removeRecursively();
                QFile::link(outsideFolder, s + QStringLiteral("/snapshots"));
            }},
    };
    for (const Plant& plant : plants) {
        QDir(store).removeRecursively();
        makeStore(store, true);
        plant.plant(store);
        EXPECT_FALSE(std::get<bool>(result(client.send(Routes::fixLegacyFilePermissions())))) << plant.name;
        EXPECT_EQ(modeOf(outside), mode_t(0600)) << plant.name;
        EXPECT_EQ(modeOf(outsideFolder), mode_t(0700)) << plant.name;
    }
    EXPECT_TRUE(QFileInfo(store + QStringLiteral("/snapshots")).isSymLink());
}

// The route ends every "idleassetsd" of the caller's user on the machine, so the tests that run one or
// call the route take turns: one test program's fake would answer another's call.
std::optional<tovrani::FileLock> idleassetsdTurn()
{
    std::optional<tovrani::FileLock> lock =
        tovrani::FileLock::lockFile(QDir::temp().filePath(QStringLiteral("lumaveil-tests-idleassetsd.lock")), true);
    EXPECT_TRUE(lock) << "no lock file for the idleassetsd tests";
    return lock;
}

// Nothing to restart is as good as a restart: a system where idleassetsd never runs gets true too.
TEST(DaemonServer, KillIdleassetsdIsTrueWhetherOrNotAProcessWasRunning)
{
    RunningDaemon daemon;
    ASSERT_TRUE(daemon.started);
    platform::IpcClient client(daemon.endpoint());
    const std::optional<tovrani::FileLock> turn = idleassetsdTurn();
    EXPECT_TRUE(std::get<bool>(result(client.send(Routes::killIdleassetsd())))) << "no idleassetsd was running";

    const QString fake = daemon.dir.filePath(QStringLiteral("idleassetsd"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), fake));
    QProcess idleassetsd;
    idleassetsd.start(fake, {QStringLiteral("60")});
    ASSERT_TRUE(idleassetsd.waitForStarted());
    EXPECT_TRUE(std::get<bool>(result(client.send(Routes::killIdleassetsd()))));
    EXPECT_TRUE(idleassetsd.state() == QProcess::NotRunning || idleassetsd.waitForFinished(10000));
}

// Only a killall that cannot be launched fails the route, and the client still gets a Bool.
TEST(DaemonServer, KillIdleassetsdRepliesFalseWhenKillallCannotBeLaunched)
{
    QTemporaryDir dir;
    platform::FakeProcessControl processes;
    processes.setLaunchFails(QString::fromLatin1(platform::killallPath));
    DaemonServerOptions options;
    options.socketPath = dir.filePath(QStringLiteral("daemon.sock"));
    options.peerPolicy.allowedUids = {getuid()};
    options.peerPolicy.allowedExecutables = {QCoreApplication::applicationFilePath()};
    options.nameOfUser = [](uid_t) { return std::optional<QString>(QStringLiteral("ana")); };
    DaemonServer server(processes);
    server.start(options);
    platform::IpcClient client({options.socketPath, getuid(), getuid(), tovrani::Milliseconds(10000)});
    EXPECT_FALSE(std::get<bool>(result(client.send(Routes::killIdleassetsd()))));
    ASSERT_EQ(processes.calls().size(), 1);
    EXPECT_EQ(processes.calls().front().arguments, (QStringList{QStringLiteral("-u"), QStringLiteral("ana"), QStringLiteral("idleassetsd")}));
}

TEST(DaemonServer, HungDaemonFailsTheCallAtItsDeadline)
{
    RunningDaemon daemon;
    ASSERT_TRUE(daemon.started);
    ASSERT_EQ(::kill(pid_t(daemon.process.processId()), SIGSTOP), 0);
    tovrani::FakeClock clock;
    platform::IpcClient client(daemon.endpoint(), clock);
    auto settled = settle(client.send(Routes::ping(), QStringLiteral("anyone?")));
    QCoreApplication::processEvents();
    clock.advance(tovrani::Milliseconds(9999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(settled.isReady());
    clock.advance(tovrani::Milliseconds(1));
    EXPECT_EQ(std::get<IpcError::Kind>(tovrani::waitFor(settled)), IpcError::Kind::timedOut);
}

TEST(DaemonServer, MalformedArgumentsAreRefused)
{
    for (const QStringList& arguments : {QStringList{QStringLiteral("--allow-uid"), QStringLiteral("root")}, QStringList{QStringLiteral("--socket")},
             QStringList{QStringLiteral("--bogus")}}) {
        EXPECT_THROW(
            DaemonServerOptions::fromArguments(QStringList{QStringLiteral("LumaveilDaemon")} + arguments, QStringLiteral("/x")), tovrani::Error);
    }
    const auto defaults = DaemonServerOptions::fromArguments(
        {QStringLiteral("LumaveilDaemon"), QStringLiteral("--socket"), QStringLiteral("/s")}, QStringLiteral("/opt/libexec/lumaveil"));
    EXPECT_TRUE(defaults.peerPolicy.allowsRegularUsers);
    EXPECT_TRUE(defaults.peerPolicy.allowedUids.empty());
    EXPECT_EQ(defaults.peerPolicy.allowedExecutables, QStringList{QStringLiteral("/opt/libexec/lumaveil/LumaveilWallpaper")});
    if (qEnvironmentVariableIsEmpty("LUMAVEIL_SYSTEM_ROOT")) {
        EXPECT_FALSE(defaults.systemRoot) << "the installed helper serves each caller's own root";
    }
    const auto rooted = DaemonServerOptions::fromArguments(
        {QStringLiteral("LumaveilDaemon"), QStringLiteral("--system-root"), QStringLiteral("/r")}, QStringLiteral("/x"));
    ASSERT_TRUE(rooted.systemRoot);
    EXPECT_EQ(rooted.systemRoot->rootPath(), QStringLiteral("/r"));
}

TEST(DaemonServer, WithoutASystemRootEachCallIsServedInTheCallersOwnSystemRoot)
{
    QTemporaryDir dir;
    QString currentHome;
    DaemonServerOptions options;
    options.socketPath = dir.filePath(QStringLiteral("daemon.sock"));
    options.systemRoot = std::nullopt;
    options.homeOfUser = [&](uid_t uid) { return uid == getuid() ? std::optional<QString>(currentHome) : std::nullopt; };
    DaemonServer server;
    server.start(options);
    const platform::PeerCredentials peer{getpid(), getuid(), getgid(), QCoreApplication::applicationFilePath()};
    auto storeIn = [](const QString& home) {
        return home + QStringLiteral("/.local/share/lumaveil/system/Library/Application Support/com.apple.idleassetsd");
    };

    // Resolved for each call: two homes, each repaired in turn.
    for (const char* name : {"ana", "ben"}) {
        currentHome = dir.filePath(QString::fromLatin1(name));
        makeStore(storeIn(currentHome), true);
        EXPECT_TRUE(server.fixLegacyFilePermissions(peer)) << name;
        EXPECT_EQ(modeOf(storeIn(currentHome)), mode_t(0755)) << name;
        EXPECT_EQ(modeOf(storeIn(currentHome) + QStringLiteral("/Customer/entries.json")), mode_t(0644)) << name;
    }
    // No store yet: nothing to do, nothing made.
    currentHome = dir.filePath(QStringLiteral("new"));
    QDir().mkpath(currentHome);
    EXPECT_TRUE(server.fixLegacyFilePermissions(peer));
    EXPECT_FALSE(QFileInfo::exists(currentHome + QStringLiteral("/.local")));

    // A caller whose system root is a link to someone else's tree is refused and that tree left alone.
    const QString victim = storeIn(dir.filePath(QStringLiteral("ana")));
    chmod(QFile::encodeName(victim).constData(), 0700);
    currentHome = dir.filePath(QStringLiteral("mallory"));
    QDir().mkpath(currentHome + QStringLiteral("/.local/share/lumaveil"));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("ana/.local/share/lumaveil/system")), currentHome + QStringLiteral("/.local/share/lumaveil/system")));
    EXPECT_FALSE(server.fixLegacyFilePermissions(peer));
    EXPECT_EQ(modeOf(victim), mode_t(0700));

    // A caller without a home folder is refused.
    const platform::PeerCredentials stranger{getpid(), getuid() + 1, getgid(), QString()};
    EXPECT_FALSE(server.fixLegacyFilePermissions(stranger));
}

TEST(DaemonServer, AtItsFileLimitItSurvivesIdleConnectionsAndADeepFrameAndAnswersRightAfter)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: its 1,100 connections take more files than a user's limit allows this test program";
    RunningDaemon daemon({}, rlim_t(1024), true);
    ASSERT_TRUE(daemon.started);
    platform::IpcClient client(daemon.endpoint());
    const auto ping = [&client](const QString& text) { return result(client.send(Routes::ping(), text)); };

    // More idle connections than the daemon may open files.
    std::vector<tovrani::testing::RawConnection> idle;
    idle.reserve(1100);
    for (int i = 0; i < 1100; ++i)
        idle.emplace_back(daemon.socketPath());
    EXPECT_EQ(std::get<QString>(ping(QStringLiteral("after the idle ones"))), QStringLiteral("LumaveilDaemon received: after the idle ones"));
    EXPECT_TRUE(QFileInfo(daemon.socketPath()).exists());

    // 100,000 nested arrays in a frame well under its size limit: refused as undecodable.
    tovrani::testing::RawConnection deep(daemon.socketPath());
    ASSERT_TRUE(deep.send(tovrani::testing::ipcFrame(tovrani::testing::deepBinaryRequest("ping", 100000))));
    ASSERT_TRUE(deep.waitForEnd());
    platform::IpcFrame::Reader reader;
    reader.append(deep.received());
    const std::optional<platform::PlistValue> refusal = reader.next();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(platform::IpcFrame::stringField(refusal->get(), "errorKind"), QStringLiteral("decodingFailed"));
    EXPECT_EQ(std::get<QString>(ping(QStringLiteral("after the deep one"))), QStringLiteral("LumaveilDaemon received: after the deep one"));

    // A message near the size limit is answered, and the log quotes only its start.
    const QString large(900000, QLatin1Char('x'));
    EXPECT_EQ(std::get<QString>(ping(large)).size(), large.size() + 25);
    idle.clear();
    EXPECT_EQ(daemon.process.state(), QProcess::Running);
    const QByteArray log = daemon.log();
    EXPECT_TRUE(log.contains("Daemon received ping: xxx")) << log.left(2000).toStdString();
    for (const QByteArray& line : log.split('\n'))
        EXPECT_LT(line.size(), 1000) << line.left(200).toStdString();
}

TEST(DaemonServer, RoutesActOnlyOnTheCallersOwnFilesAndProcesses)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files and processes to another user";
    const uid_t stranger = 54321;
    RunningDaemon daemon;
    ASSERT_TRUE(daemon.started);
    platform::IpcClient client(daemon.endpoint());

    // A store that belongs to another user is not taken over, whether it is the store folder or an
    // entry inside it.
    for (const char* entry : {"", "/Customer/entries.json"}) {
        const QString store = daemon.storePath();
        QDir(store).removeRecursively();
        makeStore(store, true);
        const QString path = store + QString::fromLatin1(entry);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), stranger, stranger), 0);
        EXPECT_FALSE(std::get<bool>(result(client.send(Routes::fixLegacyFilePermissions())))) << entry;
        EXPECT_EQ(QFileInfo(path).ownerId(), stranger) << entry;
        EXPECT_NE(modeOf(path) & 0077, mode_t(0055)) << entry;
    }

    // Another user's idleassetsd keeps running.
    const std::optional<tovrani::FileLock> turn = idleassetsdTurn();
    const QString folder = daemon.dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(daemon.dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString fake = folder + QStringLiteral("/idleassetsd");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), fake));
    QProcess theirs;
    theirs.setChildProcessModifier([stranger] {
        if (::setgid(stranger) != 0 || ::setuid(stranger) != 0)
            ::_exit(127);
    });
    theirs.start(fake, {QStringLiteral("60")});
    ASSERT_TRUE(theirs.waitForStarted());
    EXPECT_TRUE(std::get<bool>(result(client.send(Routes::killIdleassetsd()))));
    EXPECT_EQ(theirs.state(), QProcess::Running);
    theirs.kill();
    theirs.waitForFinished(10000);
}

// The repair hands over only what is the caller's already, and of files only the store's own catalog.
// Root's entries put in place by the caller (a folder renamed in, a file shaped like a catalog) stay root's
// and are logged; the caller is another user, as in use.
TEST(DaemonServer, RepairHandsOverOnlyTheCallersOwnEntriesAndOnlyACatalog)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to plant root-owned entries and to call as another user";
    const uid_t caller = 54322;
    RunningDaemon daemon(
        {QStringLiteral("--allow-uid"), QString::number(caller), QStringLiteral("--allow-executable"), QCoreApplication::applicationFilePath()}, {},
        true);
    ASSERT_TRUE(daemon.started);
    // The caller reaches the socket; the helper itself reaches everything.
    ::chmod(QFile::encodeName(daemon.dir.path()).constData(), 0755);
    const QString store = daemon.storePath();
    const QString catalog = store + QStringLiteral("/Customer/entries.json");
    const QByteArray rootCatalog =
        R"({"localizationVersion": "1", "initialAssetCount": 0, "assets": [], "categories": [], "version": 1, "rootPassword": "hunter2"})";

    struct Case {
        const char* name;
        const char* rootsEntry; // made root's (0700 for a folder, 0600 for the catalog); none: all the caller's
        QByteArray catalog;
        bool handedOver;
    };
    const Case cases[] = {
        {"root's folder renamed in as snapshots", "/snapshots", minimalCatalog, false},
        {"root's folder as the store", "", minimalCatalog, false},
        {"root's file shaped like a catalog", "/Customer/entries.json", rootCatalog, false},
        {"root's secret", "/Customer/entries.json", "ROOT SECRET", false},
        {"the caller's secret", nullptr, "ROOT SECRET", false},
        {"the caller's JSON that is no catalog", nullptr, R"({"token": "secret"})", false},
        {"the caller's JSON array", nullptr, "[1, 2, 3]", false},
        {"the caller's catalog", nullptr, minimalCatalog, true},
    };
    for (const Case& test : cases) {
        QDir(store).removeRecursively();
        makeStore(store, true);
        writeFile(catalog, test.catalog, 0600);
        const QString rootsFile = store + QStringLiteral("/snapshots/root-only");
        writeFile(rootsFile, "ROOT'S OWN", 0600);
        ASSERT_EQ(::chown(QFile::encodeName(rootsFile).constData(), 0, 0), 0);
        for (const char* entry : {"", "/Customer", "/snapshots", "/Customer/4KSDR240FPS", "/Customer/entries.json"}) {
            const bool roots = test.rootsEntry && QLatin1String(entry) == QLatin1String(test.rootsEntry);
            ASSERT_EQ(::chown(QFile::encodeName(store + QString::fromLatin1(entry)).constData(), roots ? 0 : caller, roots ? 0 : caller), 0);
        }

        EXPECT_EQ(repairAs(caller, daemon.socketPath()), std::optional<bool>(test.handedOver)) << test.name;
        if (test.rootsEntry) {
            const QString path = store + QString::fromLatin1(test.rootsEntry);
            EXPECT_EQ(QFileInfo(path).ownerId(), uid_t(0)) << test.name;
            EXPECT_EQ(modeOf(path), QFileInfo(path).isDir() ? mode_t(0700) : mode_t(0600)) << test.name;
        }
        EXPECT_EQ(QFileInfo(rootsFile).ownerId(), uid_t(0)) << test.name;
        EXPECT_EQ(modeOf(rootsFile), mode_t(0600)) << test.name;
        EXPECT_EQ(modeOf(catalog), test.handedOver ? mode_t(0644) : mode_t(0600)) << test.name;
        EXPECT_EQ(readFile(catalog), test.catalog) << test.name;
    }
    // Refused entries are logged (the lines come through the helper's stderr as the event loop runs).
    for (const char* line : {"/snapshots: it belongs to uid 0, not to the caller", "/entries.json: it belongs to uid 0, not to the caller"})
        EXPECT_TRUE(waitUntil([&] { return daemon.log().contains(line); })) << line << "\n" << daemon.log().left(4000).toStdString();
}

namespace {

// A process's peak resident memory (VmHWM) in KiB; -1 when unknown.
qint64 peakResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// `head`, then `fill` repeated, then `tail`: exactly `size` bytes (`fill`'s length divides what is left).
QByteArray padded(const QByteArray& head, const QByteArray& fill, const QByteArray& tail, qsizetype size)
{
    QByteArray bytes = head;
    bytes.reserve(size);
    while (bytes.size() + fill.size() + tail.size() <= size)
        bytes += fill;
    bytes += QByteArray(size - bytes.size() - tail.size(), ' ');
    return bytes + tail;
}

// A catalog's fields and then distinct others up to exactly `size` bytes.
QByteArray manyFields(qsizetype size)
{
    QByteArray bytes = R"({"localizationVersion": "1", "initialAssetCount": 0, "categories": [], "version": 1, "assets": [])";
    bytes.reserve(size);
    for (int i = 0; bytes.size() + 40 < size; ++i)
        bytes += ",\"field" + QByteArray::number(i) + "\":0";
    bytes += QByteArray(size - bytes.size() - 1, ' ');
    return bytes + '}';
}

} // namespace

// Whatever the catalog holds, checking it costs the helper a few pieces of the file: at the 8 MiB it
// takes, shaped to cost a parser most (millions of values or fields, long texts, one text or number
// filling it, deep nesting), and past it.
TEST(DaemonServer, TheCatalogCheckCostsTheHelperLittleAtItsBound)
{
    RunningDaemon daemon;
    ASSERT_TRUE(daemon.started);
    platform::IpcClient client(daemon.endpoint());
    const QString store = daemon.storePath();
    const QString catalog = store + QStringLiteral("/Customer/entries.json");
    constexpr qsizetype bound = 8 << 20;
    const QByteArray catalogHead = R"({"localizationVersion": "1", "initialAssetCount": 0, "categories": [], "version": 1, "assets": [)";

    struct Case {
        const char* name;
        QByteArray content;
        bool handedOver;
    };
    const Case cases[] = {
        {"a catalog of millions of values at the bound", padded(catalogHead, "0,", "0]}", bound), true},
        {"a catalog whose one text fills the bound", padded(catalogHead + '"', "a", "\"]}", bound), false},
        {"a catalog whose one number fills the bound", padded(catalogHead, "1", "]}", bound), false},
        {"a catalog with texts of 64 KiB", padded(catalogHead, '"' + QByteArray(65536, 'a') + "\",", "0]}", bound), true},
        {"an array of zeros at the bound", padded("[", "0,", "0]", bound), false},
        {"a catalog of hundreds of thousands of fields at the bound", manyFields(bound), true},
        {"nesting at the bound", padded("", "[", "", bound), false},
        {"a catalog one byte past the bound", padded(catalogHead, "0,", "0]} ", bound + 1), false},
        {"an array of zeros of 64 MiB", padded("[", "0,", "0]", 64 << 20), false},
    };
    makeStore(store, true);
    // The helper's peak once it has served a first repair.
    ASSERT_TRUE(std::get<bool>(result(client.send(Routes::fixLegacyFilePermissions()))));
    const qint64 before = peakResidentKiB(daemon.process.processId());
    ASSERT_GT(before, 0);
    for (const Case& test : cases) {
        writeFile(catalog, test.content, 0600);
        EXPECT_EQ(std::get<bool>(result(client.send(Routes::fixLegacyFilePermissions()))), test.handedOver) << test.name;
        EXPECT_EQ(modeOf(catalog), test.handedOver ? mode_t(0644) : mode_t(0600)) << test.name;
        const qint64 growth = peakResidentKiB(daemon.process.processId()) - before;
        // A parsed tree of the zeros would take hundreds of MiB.
        EXPECT_LT(growth, qint64(bound / 1024)) << test.name << ": the helper's peak grew by " << growth << " KiB";
    }
}

// Callers choose how often the route lines are written: a few per kind and uid each second, then one
// line with the count of those left out. One uid's flood hides no other uid's lines.
TEST(LogThrottle, WritesABurstPerKindAndUidThenCountsWhatItLeftOut)
{
    tovrani::FakeClock clock;
    LogThrottle throttle(clock, 3, tovrani::Milliseconds(1000));
    int written = 0;
    for (int i = 0; i < 10; ++i)
        written += throttle.admit(1000, "fixed", QStringLiteral("Fixed")) ? 1 : 0;
    EXPECT_EQ(written, 3);
    EXPECT_EQ(throttle.admit(1001, "fixed", QStringLiteral("Fixed")), QStringLiteral("Fixed")) << "another uid";
    EXPECT_EQ(throttle.admit(1000, "ping", QStringLiteral("Ping")), QStringLiteral("Ping")) << "another kind";
    clock.advance(tovrani::Milliseconds(999));
    EXPECT_FALSE(throttle.admit(1000, "fixed", QStringLiteral("Fixed")));
    clock.advance(tovrani::Milliseconds(1));
    EXPECT_EQ(throttle.admit(1000, "fixed", QStringLiteral("Fixed")), QStringLiteral("Fixed (and 8 more like it)"));
    EXPECT_EQ(throttle.admit(1000, "fixed", QStringLiteral("Fixed")), QStringLiteral("Fixed"));
}

// At the helper's boundary: a burst of calls writes a bounded number of lines.
TEST(DaemonServer, ABurstOfRepairCallsWritesABoundedLog)
{
    RunningDaemon daemon({}, {}, true);
    ASSERT_TRUE(daemon.started);
    makeStore(daemon.storePath(), true);
    platform::IpcClient client(daemon.endpoint());
    constexpr int calls = 40;
    for (int i = 0; i < calls; ++i)
        ASSERT_TRUE(std::get<bool>(result(client.send(Routes::fixLegacyFilePermissions())))) << i;
    const QByteArray log = daemon.log();
    // Unthrottled, each call writes seven lines, five of them "Fixed permissions for".
    const qsizetype fixedLines = log.count("Fixed permissions for");
    EXPECT_GE(fixedLines, 5);
    EXPECT_LT(fixedLines, calls) << log.left(3000).toStdString();
}
