// The installed tree as the system's own tools judge it: the desktop entry by desktop-file-validate, the
// helper's units by systemd-analyze, and the helper's routes within the capabilities its service keeps.
#include "LumaveilDaemon/tests/HelperCalls.h"

#include "Platform/IPC/IpcFrame.h"
#include "TovraniFoundation/FileLock.h"

#include "Testing/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using lumaveil::testing::acceptsConnections;
using lumaveil::testing::boolReplyAs;
using lumaveil::testing::callAs;
using lumaveil::testing::replyOf;
using tovrani::testing::readFile;
using tovrani::testing::waitUntil;

namespace {

// Result of one external command. The starting value of -1 stays in place unless the tool ran to a
// normal exit, so a check for 0 fails alike for a timeout, a missing program and a crash.
struct ToolRun {
    int exitCode = -1;
    QString output;
};

// A tool's exit status and its output (both channels), within two minutes.
ToolRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun result;
    // False covers a program that could not be started as well as one that overran the time limit.
    // The second wait collects the killed process before the QProcess is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        return result;
    }
    result.output = QString::fromUtf8(process.readAll());
    // After a crash exitCode() means nothing, so it is replaced by -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// `cmake --install` of the build tree into a prefix of the test's own.
class InstalledTree {
public:
    // A constructor cannot use ASSERT macros, so the outcome is kept in two fields and each test
    // asserts `installed` first, printing `failure`. m_dir is declared last but is still
    // initialised before this body runs, so prefix() is usable here.
    InstalledTree()
    {
        const ToolRun install =
            run(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(LUMAVEIL_BUILD_DIR), QStringLiteral("--prefix"), prefix()});
        installed = install.exitCode == 0;
        failure = install.output;
    }
    QString prefix() const { return m_dir.filePath(QStringLiteral("prefix")); }
    QString path(const char* relative) const { return prefix() + QLatin1Char('/') + QLatin1String(relative); }

    bool installed = false;
    QString failure;

private:
    // Removes the installed files when the object goes, so the tree must outlive every process
    // started from it.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/lumaveil-installed-XXXXXX")};
};

constexpr const char* servicePath = "lib/systemd/system/com.tovrani.LumaveilDaemon.service";
constexpr const char* socketUnitPath = "lib/systemd/system/com.tovrani.LumaveilDaemon.socket";

} // namespace

// Debian's validator finds nothing to say, while the entry keeps what launchers read.
TEST(InstalledTree, TheDesktopEntryPassesTheValidator)
{
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed) << tree.failure.toStdString();
    const QString entry = tree.path("share/applications/com.tovrani.Lumaveil.desktop");
    const ToolRun validated = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validated.exitCode, 0) << validated.output.toStdString();
    // The validator can exit with 0 and still print warnings or hints, so its output has to be
    // empty too.
    EXPECT_EQ(validated.output.trimmed(), QString()) << "errors, warnings or hints";
    const QString text = QString::fromUtf8(readFile(entry));
    // Whole lines are compared, not substrings. The Exec line must name the temporary prefix,
    // which proves that the entry follows the prefix chosen at install time.
    for (const QString& line :
        {QStringLiteral("Exec=") + tree.prefix() + QStringLiteral("/bin/Lumaveil %u"), QStringLiteral("Icon=com.tovrani.Lumaveil"),
            QStringLiteral("StartupWMClass=Lumaveil"), QStringLiteral("MimeType=x-scheme-handler/lumaveil;x-scheme-handler/lumaveil-debug;")})
        EXPECT_TRUE(text.split(QLatin1Char('\n')).contains(line)) << line.toStdString() << "\n" << text.toStdString();
}

// Both units load cleanly, and the service's sandbox puts it in systemd's "OK" band.
TEST(InstalledTree, TheHelpersUnitsVerifyAndItsServiceIsExposedLittle)
{
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed) << tree.failure.toStdString();
    const ToolRun verified = run(QStringLiteral("systemd-analyze"), {QStringLiteral("verify"), tree.path(servicePath), tree.path(socketUnitPath)});
    EXPECT_EQ(verified.exitCode, 0) << verified.output.toStdString();
    // The channels are merged, so a warning on stderr fails the test even when the exit code is 0.
    EXPECT_EQ(verified.output.trimmed(), QString());

    // The offline mode rates the unit file itself, so the service need not be loaded on this
    // machine.
    const ToolRun security =
        run(QStringLiteral("systemd-analyze"), {QStringLiteral("security"), QStringLiteral("--offline=yes"), tree.path(servicePath)});
    ASSERT_EQ(security.exitCode, 0) << security.output.toStdString();
    const QRegularExpressionMatch overall =
        QRegularExpression(QStringLiteral("Overall exposure level for \\S+: ([0-9.]+) (\\w+)")).match(security.output);
    ASSERT_TRUE(overall.hasMatch()) << security.output.toStdString();
    EXPECT_LT(overall.captured(1).toDouble(), 4.0) << security.output.toStdString();
    EXPECT_EQ(overall.captured(2), QStringLiteral("OK"));
}

namespace {

// The setpriv form of the service's CapabilityBoundingSet: "-all,+chown,…"; empty when it has none.
QString boundingSetOf(const QString& unit)
{
    // The first matching line decides. "CapabilityBoundingSet=CAP_CHOWN CAP_KILL" becomes
    // "-all,+chown,+kill"; 22 is the length of the key with its equals sign. A key with no value
    // gives "-all", which differs from the empty result for a missing key.
    for (const QString& line : unit.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("CapabilityBoundingSet=")))
            continue;
        QString bound = QStringLiteral("-all");
        for (const QString& capability : line.mid(22).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            bound += QStringLiteral(",+") + capability.toLower().remove(QStringLiteral("cap_"));
        return bound;
    }
    return {};
}

} // namespace

// Every route, called by another user as in use, works with only the capabilities the service keeps: the
// installed helper runs under them (setpriv), reads the caller's /proc/<pid>/exe, repairs the caller's
// store behind folders only the caller may open, and ends the caller's idleassetsd.
TEST(InstalledTree, EveryHelperRouteWorksWithinTheServicesCapabilities)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the helper under a capability bound and to call it as another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_TRUE(nobody) << "the account the caller runs as";
    // getpwnam() returns static storage that later lookups may overwrite, so the ids are copied
    // out now.
    const uid_t caller = nobody->pw_uid;
    const gid_t callerGroup = nobody->pw_gid;
    const InstalledTree tree;
    ASSERT_TRUE(tree.installed) << tree.failure.toStdString();
    const QString bound = boundingSetOf(QString::fromUtf8(readFile(tree.path(servicePath))));
    ASSERT_FALSE(bound.isEmpty());

    // QTemporaryDir creates a folder only its owner can enter; mode 0755 lets the caller reach the
    // socket and the program placed in it.
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString store = root + QStringLiteral("/Library/Application Support/com.apple.idleassetsd");
    for (const char* folder : {"", "/Customer", "/snapshots", "/Customer/4KSDR240FPS"})
        ASSERT_TRUE(QDir().mkpath(store + QLatin1String(folder)));
    tovrani::testing::writeFile(store + QStringLiteral("/Customer/entries.json"),
        R"({"localizationVersion": "1", "initialAssetCount": 0, "assets": [], "categories": [], "version": 1})");
    // Everything goes to the caller with no access for others. Uid 0 gets past these modes only
    // through capabilities, so the repair below shows whether the kept ones suffice.
    for (const char* entry : {"", "/Customer", "/snapshots", "/Customer/4KSDR240FPS", "/Customer/entries.json"}) {
        const QByteArray path = QFile::encodeName(store + QLatin1String(entry));
        ASSERT_EQ(::chown(path.constData(), caller, callerGroup), 0);
        // The empty entry is the store folder itself and gets 0700 like the other folders; only
        // entries.json gets 0600.
        ASSERT_EQ(::chmod(path.constData(), *entry && QByteArray(entry).endsWith(".json") ? 0600 : 0700), 0);
    }

    const QString socket = dir.filePath(QStringLiteral("daemon.sock"));
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    // On exec, root gains its inheritable capabilities as well as the bounding set, so both are
    // restricted. The allowed executable is this test program because callAs() forks without exec,
    // leaving the child's /proc/<pid>/exe pointing here.
    helper.start(QStringLiteral("setpriv"),
        {QStringLiteral("--bounding-set=") + bound, QStringLiteral("--inh-caps=-all"), QStringLiteral("--no-new-privs"), QStringLiteral("--"),
            tree.path("libexec/lumaveil/LumaveilDaemon"), QStringLiteral("--socket"), socket, QStringLiteral("--system-root"), root,
            QStringLiteral("--allow-uid"), QString::number(caller), QStringLiteral("--allow-executable"), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(helper.waitForStarted());
    // The socket file appears as it is bound, a moment before the helper listens: wait for a connection.
    ASSERT_TRUE(waitUntil([&] { return acceptsConnections(socket); }, 30000));
    ::chmod(QFile::encodeName(socket).constData(), 0666);

    // The caller's own idleassetsd, which the route must reach.
    const std::optional<tovrani::FileLock> turn =
        tovrani::FileLock::lockFile(QDir::temp().filePath(QStringLiteral("lumaveil-tests-idleassetsd.lock")), true);
    ASSERT_TRUE(turn);
    // A copy of sleep under this name gives the running process the name idleassetsd.
    const QString fake = dir.filePath(QStringLiteral("idleassetsd"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), fake));
    QProcess theirs;
    // Runs in the child between fork and exec. Groups and gid must change before the uid, since
    // setuid() gives up the privilege they need.
    theirs.setChildProcessModifier([caller, callerGroup] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(callerGroup) != 0 || ::setuid(caller) != 0)
            ::_exit(127);
    });
    // Sixty seconds outlasts the ten-second wait below, so an early end points to the route and
    // not to sleep finishing.
    theirs.start(fake, {QStringLiteral("60")});
    ASSERT_TRUE(theirs.waitForStarted());

    const platform::PlistValue pong = replyOf(callAs(caller, socket,
        platform::IpcFrame::encodeRequest(
            QStringLiteral("ping"), QStringLiteral("String"), QStringLiteral("String"), platform::PlistValue(plist_new_string("bounded")))));
    // replyOf() gives null for a missing or malformed frame, so the type is checked before the
    // string is read.
    ASSERT_TRUE(pong.get() && plist_get_node_type(pong.get()) == PLIST_STRING) << "the caller was refused or the helper is gone";
    EXPECT_STREQ(plist_get_string_ptr(pong.get(), nullptr), "LumaveilDaemon received: bounded");

    // An absent reply is nullopt, which differs from true just as false does.
    EXPECT_EQ(boolReplyAs(caller, socket, "fixLegacyFilePermissions"), std::optional<bool>(true));
    for (const char* entry : {"", "/Customer", "/snapshots", "/Customer/4KSDR240FPS"})
        EXPECT_EQ(QFileInfo(store + QLatin1String(entry)).permissions() & QFileDevice::ExeOther, QFileDevice::ExeOther) << entry;
    struct stat catalog {};
    ASSERT_EQ(::stat(QFile::encodeName(store + QStringLiteral("/Customer/entries.json")).constData(), &catalog), 0);
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so 0600 must have
    // become exactly 0644.
    EXPECT_EQ(catalog.st_mode & 07777, mode_t(0644));

    EXPECT_EQ(boolReplyAs(caller, socket, "killIdleassetsd"), std::optional<bool>(true));
    // The Boolean reply alone would not prove that the process ended.
    EXPECT_TRUE(theirs.waitForFinished(10000)) << "the caller's idleassetsd still runs";
    if (theirs.state() != QProcess::NotRunning) {
        theirs.kill();
        theirs.waitForFinished();
    }
    // setpriv replaces itself with the helper, so the signal reaches the helper directly. It must
    // be gone before the socket folder and the installed tree are removed.
    helper.terminate();
    if (!helper.waitForFinished(10000)) {
        helper.kill();
        helper.waitForFinished();
    }
}
