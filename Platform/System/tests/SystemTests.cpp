/*
 * Checks path resolution under a system root, version reading, process control and the mapping of
 * systemd unit states. The version tests write a plist into a temporary root and read it back
 * through SystemVersion. The process tests run real tools first, then hold the fake to the same
 * answers, so that tests built on the fake can rely on it. The environment test changes variables
 * of the whole process and puts XDG_DATA_HOME back at its end.
 */
#include "Platform/System/ProcessControl.h"
#include "Platform/System/ServiceRegistration.h"
#include "Platform/System/SystemRoot.h"
#include "Platform/System/SystemVersion.h"

#include "Testing/HostilePlists.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <plist/plist.h>

using namespace platform;

namespace {

// A failed ASSERT_TRUE returns from this helper only; the calling test is marked as failed but
// runs on.
void writeSystemVersion(const SystemRoot& root, const QByteArray& contents)
{
    const QString path = SystemVersion::plistPath(root);
    // QFile creates no folders, so the plist's parent has to exist before the open.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Builds a dictionary with ProductVersion as its one key. The dictionary takes over the string
// node, so plist_free on the dictionary releases both.
QByteArray versionPlist(const char* version, bool binary)
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "ProductVersion", plist_new_string(version));
    char* bytes = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(dict, &bytes, &length);
    else
        plist_to_xml(dict, &bytes, &length);
    // QByteArray copies the bytes, which is why libplist's buffer can be freed on the next line.
    QByteArray data(bytes, length);
    free(bytes);
    plist_free(dict);
    return data;
}

} // namespace

TEST(SystemRoot, ResolvesSystemAndHomePathsInsideTheRoot)
{
    const SystemRoot root(QStringLiteral("/tmp/sysroot"), QStringLiteral("/home/ana"));
    EXPECT_EQ(root.resolve(QStringLiteral("/Library/Application Support/com.apple.idleassetsd")),
        QStringLiteral("/tmp/sysroot/Library/Application Support/com.apple.idleassetsd"));
    EXPECT_EQ(root.resolve(QStringLiteral("~/Library/Application Support/com.apple.wallpaper/Store/Index.plist")),
        QStringLiteral("/tmp/sysroot/home/ana/Library/Application Support/com.apple.wallpaper/Store/Index.plist"));
    EXPECT_EQ(root.homePath(), QStringLiteral("/tmp/sysroot/home/ana"));
    // ".." never leaves the root.
    EXPECT_EQ(root.resolve(QStringLiteral("/../../etc/passwd")), QStringLiteral("/tmp/sysroot/etc/passwd"));
    // The home path is two levels deep, so the third \"..\" would climb past the root: /home/ana,
    // /home, /, and then / again, which leaves /etc inside the root.
    EXPECT_EQ(root.resolve(QStringLiteral("~/../../../etc")), QStringLiteral("/tmp/sysroot/etc"));
}

TEST(SystemRoot, ComesFromTheEnvironment)
{
    qputenv("LUMAVEIL_SYSTEM_ROOT", "/srv/root");
    EXPECT_EQ(SystemRoot::fromEnvironment().rootPath(), QStringLiteral("/srv/root"));
    // Has to be gone before the checks below, which expect the root derived from the home folder.
    qunsetenv("LUMAVEIL_SYSTEM_ROOT");
    // The helper repairs the store under the home folder's default, whatever the user's environment
    // says: XDG_DATA_HOME does not move the root away from it.
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    for (const char* dataHome : {"/data/home", ""}) {
        qputenv("XDG_DATA_HOME", dataHome);
        EXPECT_EQ(SystemRoot::fromEnvironment().rootPath(), QDir::homePath() + QStringLiteral("/.local/share/lumaveil/system")) << dataHome;
        // forHome has to agree with the environment's answer, so that code given only a home
        // folder finds the same root.
        EXPECT_EQ(SystemRoot::fromEnvironment().rootPath(), SystemRoot::forHome(QDir::homePath()).rootPath());
    }
    qunsetenv("XDG_DATA_HOME");
    if (!savedDataHome.isEmpty())
        qputenv("XDG_DATA_HOME", savedDataHome);
}

TEST(SystemVersion, ReadsProductVersionInEitherFormatAndFallsBackTo15)
{
    QTemporaryDir dir;
    const SystemRoot root(dir.path());
    // Nothing has been written into the root yet, so this is the answer for a missing plist.
    EXPECT_EQ(SystemVersion::running(root), (OperatingSystemVersion{15, 0, 0}));

    writeSystemVersion(root, versionPlist("27.0.1", true));
    EXPECT_EQ(SystemVersion::running(root), (OperatingSystemVersion{27, 0, 1}));
    EXPECT_TRUE(SystemVersion::isAtLeast(root, {27, 0, 0}));

    // A missing third part counts as 0: \"26.4\" reads as 26.4.0.
    writeSystemVersion(root, versionPlist("26.4", false));
    EXPECT_EQ(SystemVersion::running(root), (OperatingSystemVersion{26, 4, 0}));
    EXPECT_FALSE(SystemVersion::isAtLeast(root, {27, 0, 0}));

    // Content that yields no version has to end in the fallback, not in a crash or an error,
    // whether it fails as a plist at once or only after heavy parsing.
    for (const QByteArray& junk : {QByteArray("not a plist"), QByteArray(), tovrani::testing::deepXmlPlist(400000)}) {
        writeSystemVersion(root, junk);
        EXPECT_EQ(SystemVersion::running(root), SystemVersion::fallback) << junk.left(40).constData();
    }
    // Here the plist itself is valid and only its version string cannot be parsed.
    writeSystemVersion(root, versionPlist("twenty", true));
    EXPECT_EQ(SystemVersion::running(root), SystemVersion::fallback);
}

TEST(SystemVersion, ParsesOnlyNumericVersions)
{
    EXPECT_EQ(OperatingSystemVersion::parse(QStringLiteral("27")), (OperatingSystemVersion{27, 0, 0}));
    EXPECT_EQ(OperatingSystemVersion::parse(QStringLiteral("26.0")), (OperatingSystemVersion{26, 0, 0}));
    // Refused are an empty part, as after the dot in \"27.\", letters, a fourth part, and a sign,
    // which a plain integer conversion would accept.
    for (const char* bad : {"", "27.", "a.b", "1.2.3.4", "-1", "+3"})
        EXPECT_FALSE(OperatingSystemVersion::parse(QString::fromLatin1(bad))) << bad;
    // The major number decides first, so large minor and patch numbers do not lift 26 above 27.
    EXPECT_LT((OperatingSystemVersion{26, 99, 99}), (OperatingSystemVersion{27, 0, 0}));
}

TEST(ProcessControl, RealKillallReportsItsExitStatus)
{
    auto& control = ProcessControl::system();
    // No process has this name, so killall runs but exits with a failure: started and succeeded
    // are separate answers.
    const ProcessResult none = control.killall({QStringLiteral("lumaveil-no-such-process")});
    ASSERT_TRUE(none.started);
    EXPECT_NE(none.exitStatus, 0);
    EXPECT_FALSE(none.succeeded());

    // A program that cannot be launched is told apart from one that ran and failed by started
    // being false, with the reason in errorText.
    const ProcessResult missing = control.run(QStringLiteral("/nonexistent/tool"), {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.errorText.isEmpty());

    // A real process is found by pgrep and ended by killall.
    QTemporaryDir dir;
    // A copy under its own name keeps killall away from other sleep processes. The name has 13
    // characters and so fits the 15 that Linux keeps of a process name, which pgrep -x compares.
    const QString sleeper = dir.filePath(QStringLiteral("lumaveilsleep"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), sleeper));
    QProcess process;
    process.start(sleeper, {QStringLiteral("30")});
    ASSERT_TRUE(process.waitForStarted());
    const ProcessResult found = control.pgrep({QStringLiteral("-x"), QStringLiteral("lumaveilsleep")});
    EXPECT_TRUE(found.succeeded());
    // The whole output has to be one number, so a second match would fail here too.
    EXPECT_EQ(found.standardOutput.trimmed().toLongLong(), process.processId());
    EXPECT_TRUE(control.killall({QStringLiteral("lumaveilsleep")}).succeeded());
    // waitForFinished returns false for a process that has already ended, so the state is asked
    // first.
    EXPECT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(10000));
}

TEST(ProcessControl, AHungChildIsKilledAtItsDeadline)
{
    // The deadline of 200 is far shorter than the 30 seconds the child would sleep.
    platform::SystemProcessControl control(200);
    const auto hung = control.run(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    EXPECT_TRUE(hung.started);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_FALSE(hung.succeeded());
    // The same object is used again to show that one timeout does not carry over to the next run.
    const auto quick = control.run(QStringLiteral("/bin/true"), {});
    EXPECT_TRUE(quick.succeeded());
    EXPECT_FALSE(quick.timedOut);
}

TEST(ProcessControl, FakeAnswersLikeTheRealTools)
{
    FakeProcessControl control;
    const int pid = control.addProcess(QStringLiteral("idleassetsd"));
    const ProcessResult found = control.pgrep({QStringLiteral("-x"), QStringLiteral("idleassetsd")});
    EXPECT_TRUE(found.succeeded());
    EXPECT_EQ(found.standardOutput.trimmed().toInt(), pid);
    EXPECT_TRUE(control.killall({QStringLiteral("idleassetsd")}).succeeded());
    EXPECT_FALSE(control.isRunning(QStringLiteral("idleassetsd")));
    // The first killall removed the process, so the second finds none and exits with 1, as the
    // real tool does.
    EXPECT_EQ(control.killall({QStringLiteral("idleassetsd")}).exitStatus, 1);

    control.setLaunchFails(QString::fromLatin1(killallPath));
    EXPECT_FALSE(control.killall({QStringLiteral("x")}).started);
    // One pgrep and three killall calls; the one that failed to launch is recorded as well.
    EXPECT_EQ(control.calls().size(), 4);
    EXPECT_EQ(control.calls().first().arguments, (QStringList{QStringLiteral("-x"), QStringLiteral("idleassetsd")}));
}

TEST(ServiceRegistration, UnitFileStatesMapToStatuses)
{
    // A null string and no answer at all both mean that the unit was not found, while static and
    // masked share the status of disabled.
    const struct {
        std::optional<QString> state;
        ServiceStatus expected;
    } cases[] = {
        {QStringLiteral("enabled"), ServiceStatus::enabled},
        {QStringLiteral("enabled-runtime"), ServiceStatus::enabled},
        {QStringLiteral("disabled"), ServiceStatus::requiresApproval},
        {QStringLiteral("static"), ServiceStatus::requiresApproval},
        {QStringLiteral("masked"), ServiceStatus::requiresApproval},
        {QString(), ServiceStatus::notFound},
        {std::nullopt, ServiceStatus::notFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemdServiceRegistration::statusForUnitFileState(c.state), c.expected) << c.state.value_or("(none)").toStdString();
}
