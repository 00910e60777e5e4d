// The real program on fresh user folders, under the test's display and session bus: what `make run`
// shows, a second start handing its link to the first, and a rebuilt agent replaced at the next start.
#include "Platform/Defaults/UserDefaults.h"
#include "Testing/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString defaultItem = QStringLiteral("3B2922AA-19BD-4D54-B43E-B45EE5DFA56E");

bool linkOrCopy(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 || QFile::copy(from, to);
}

// Files linked (or copied) from `from` into `to`, folders made anew.
bool linkFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !linkFolder(entry.filePath(), target) : !linkOrCopy(entry.filePath(), target))
            return false;
    }
    return true;
}

// An install tree of the test's own, made from the build tree: the application watches, launches and
// replaces only the agents of its own tree, so another start of this user (a hand start of the build
// tree's program, another test) never meets this one. With `ownAgent` the agent is a copy that can be
// touched without touching the build tree's.
class InstallTree {
public:
    explicit InstallTree(bool ownAgent = false) : m_folder(QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/app-tree-XXXXXX"))
    {
        const QString build = QStringLiteral(LUMAVEIL_BUILD_DIR);
        m_valid = m_folder.isValid() && QDir().mkpath(path(QStringLiteral("bin"))) && QDir().mkpath(path(QStringLiteral("libexec/lumaveil")))
                  && linkOrCopy(build + QStringLiteral("/bin/Lumaveil"), path(QStringLiteral("bin/Lumaveil")))
                  && linkOrCopy(build + QStringLiteral("/libexec/lumaveil/LumaveilDaemon"), path(QStringLiteral("libexec/lumaveil/LumaveilDaemon")))
                  && (ownAgent ? QFile::copy(build + QStringLiteral("/libexec/lumaveil/LumaveilWallpaper"), agent())
                               : linkOrCopy(build + QStringLiteral("/libexec/lumaveil/LumaveilWallpaper"), agent()))
                  && linkFolder(build + QStringLiteral("/share"), path(QStringLiteral("share")));
    }

    bool isValid() const { return m_valid; }
    QString root() const { return m_folder.path(); }
    QString path(const QString& relative) const { return m_folder.filePath(relative); }
    QString agent() const { return path(QStringLiteral("libexec/lumaveil/LumaveilWallpaper")); }

private:
    QTemporaryDir m_folder;
    bool m_valid = false;
};

class RunningApp {
public:
    // `root`: the install tree holding bin/Lumaveil.
    explicit RunningApp(const QString& root) : m_program(root + QStringLiteral("/bin/Lumaveil"))
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
            const QString folder = m_home.filePath(QString::fromLatin1(variable));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            m_environment.insert(QString::fromLatin1(variable), folder);
        }
        m_environment.insert(QStringLiteral("LUMAVEIL_LAUNCH_TIMING"), QStringLiteral("1"));
        // The system root follows the home folder, not XDG_DATA_HOME: a fresh one too.
        m_environment.insert(QStringLiteral("LUMAVEIL_SYSTEM_ROOT"), m_home.filePath(QStringLiteral("system")));
        m_process.setProcessEnvironment(m_environment);
        // A file, not a pipe: the agent inherits it and must outlive the application (a closed pipe
        // would end it on its next line). Appended to, so that a later start keeps what came before.
        m_process.setStandardOutputFile(m_home.filePath(QStringLiteral("output.txt")), QIODevice::Append);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~RunningApp()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
        stopAgents();
    }

    QString program() const { return m_program; }
    QString configFolder() const { return m_environment.value(QStringLiteral("XDG_CONFIG_HOME")); }
    const QProcessEnvironment& environment() const { return m_environment; }
    QProcess& process() { return m_process; }

    // Starts the program; what it writes from now on is `output()`.
    void start(const QStringList& arguments = {})
    {
        m_outputStart = wholeOutput().size();
        m_process.start(m_program, arguments);
    }
    // Both output streams of the latest start (and of the agents meanwhile).
    QByteArray output() const { return wholeOutput().mid(m_outputStart); }
    bool waitForOutput(const QByteArray& text, int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return output().contains(text); }, timeoutMs);
    }

    // The wallpaper agents started for these user folders.
    QList<int> agents() const
    {
        QList<int> found;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool isNumber = false;
            const int processID = pid.toInt(&isNumber);
            if (!isNumber)
                continue;
            if (!QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(QLatin1String("/LumaveilWallpaper")))
                continue;
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (environ.open(QIODevice::ReadOnly) && environ.readAll().contains(m_home.path().toUtf8()))
                found << processID;
        }
        return found;
    }
    void stopAgents() const
    {
        for (const int pid : agents())
            ::kill(pid, SIGTERM);
    }

private:
    QByteArray wholeOutput() const
    {
        QFile file(m_home.filePath(QStringLiteral("output.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString m_program;
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_process;
    qsizetype m_outputStart = 0;
};

// The process that made X window `id` (its _NET_WM_PID), or 0.
qint64 windowProcess(const QString& id)
{
    QProcess property;
    property.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID")});
    if (!property.waitForFinished(10000))
        return 0;
    const auto match = QRegularExpression(QStringLiteral("= (\\d+)")).match(QString::fromUtf8(property.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// Runs `program` to its end in `environment`; its standard output in `output`. False unless it exits 0.
bool runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment, QString* output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

// Fills the default record store of `environment`'s user folders with the demo catalog, as make run
// does; every entry gets the same small media. The record names of the demo lumaveils, by media name.
std::optional<QMap<QString, QString>> seedDemoCatalog(const QProcessEnvironment& environment, const QString& media)
{
    const QString seeder = QStringLiteral(LUMAVEIL_BUILD_DIR "/libexec/lumaveil/LumaveilSeedDemo");
    const QString clip = media + QStringLiteral("/clip.mp4");
    const QStringList quiet{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    if (!runProgram(QStringLiteral("ffmpeg"),
            quiet
                + QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=24", "-t", "1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                    "yuv420p", clip},
            environment)
        || !runProgram(
            QStringLiteral("ffmpeg"), quiet + QStringList{"-i", clip, "-frames:v", "1", media + QStringLiteral("/thumb.jpg")}, environment))
        return std::nullopt;
    QString list;
    if (!runProgram(seeder, {QStringLiteral("--list")}, environment, &list))
        return std::nullopt;
    for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        if (!QFile::copy(clip, media + QLatin1Char('/') + name + QStringLiteral(".mp4"))
            || !QFile::copy(clip, media + QLatin1Char('/') + name + QStringLiteral("-preview.mp4"))
            || !QFile::copy(media + QStringLiteral("/thumb.jpg"), media + QLatin1Char('/') + name + QStringLiteral("-thumb.jpg")))
            return std::nullopt;
    }
    QString names;
    if (!runProgram(seeder, {QStringLiteral("--media"), media}, environment) || !runProgram(seeder, {QStringLiteral("--names")}, environment, &names))
        return std::nullopt;
    QMap<QString, QString> byMedia;
    for (const QString& line : names.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        byMedia.insert(line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 1, 1));
    return byMedia;
}

// The WM_CLASS of X window `id`: its instance and class names.
QStringList windowClass(const QString& id)
{
    QProcess property;
    property.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_CLASS")});
    if (!property.waitForFinished(10000))
        return {};
    QStringList names;
    const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    for (auto it = quoted.globalMatch(QString::fromUtf8(property.readAllStandardOutput())); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

struct XWindow {
    QString id;
    QRect geometry;
};

// Process `pid`'s top-level window named `title`, from the X server's window tree (other programs on
// the display may show a window of the same name).
std::optional<XWindow> findWindow(const QString& title, qint64 pid)
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!tree.waitForFinished(10000))
        return std::nullopt;
    const QString text = QString::fromUtf8(tree.readAllStandardOutput());
    const QRegularExpression line(
        QStringLiteral("(0x[0-9a-f]+) \"%1\":.*\\s(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)").arg(QRegularExpression::escape(title)));
    for (const QString& entry : text.split(QLatin1Char('\n'))) {
        const auto match = line.match(entry);
        if (match.hasMatch() && match.captured(2).toInt() > 100 && windowProcess(match.captured(1)) == pid)
            return XWindow{
                match.captured(1), QRect(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(2).toInt(), match.captured(3).toInt())};
    }
    return std::nullopt;
}

} // namespace

TEST(AppEndToEnd, AFreshStartOpensTheWindowPlaysTheDefaultAndTakesASecondStartsLink)
{
    const InstallTree tree;
    ASSERT_TRUE(tree.isValid());
    RunningApp app(tree.root());
    app.start();
    ASSERT_TRUE(app.waitForOutput("first-frame")) << app.output().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Lumaveil \\S+ \\(\\S+\\) launched\\.")).match(QString::fromUtf8(app.output())).hasMatch())
        << app.output().toStdString();

    std::optional<XWindow> window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = findWindow(QStringLiteral("Lumaveil"), app.process().processId())).has_value(); }, 20000));
    EXPECT_EQ(window->geometry.size(), QSize(980, 612));

    // Docks match the window to its launcher by the desktop entry's StartupWMClass.
    QFile entry(tree.path(QStringLiteral("share/applications/com.tovrani.Lumaveil.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const auto wmClass =
        QRegularExpression(QStringLiteral("^StartupWMClass=(.*)$"), QRegularExpression::MultilineOption).match(QString::fromUtf8(entry.readAll()));
    ASSERT_TRUE(wmClass.hasMatch());
    const QStringList names = windowClass(window->id);
    ASSERT_EQ(names.size(), 2) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(names[1], wmClass.captured(1).trimmed());

    // One agent, and the bundled default playing mirrored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.agents().size() == 1; }, 60000)) << app.output().toStdString();
    platform::UserDefaults suite(QStringLiteral("Z8M4Q2XK7T.group.com.tovrani.Lumaveil"), app.configFolder() + QStringLiteral("/lumaveil"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QVariantMap stored = suite.value(QStringLiteral("playerConfiguration")).toMap();
            const QVariantList items = stored.value(QStringLiteral("mirrored")).toMap().value(QStringLiteral("items")).toList();
            return stored.value(QStringLiteral("playbackState")).toString() == QLatin1String("playing")
                   && stored.value(QStringLiteral("mode")).toMap().contains(QStringLiteral("mirrored")) && items.size() == 1
                   && items.first().toMap().value(QStringLiteral("lumaveilId")).toString() == defaultItem;
        },
        30000))
        << QJsonDocument::fromVariant(suite.value(QStringLiteral("playerConfiguration"))).toJson().toStdString();
    EXPECT_TRUE(app.waitForOutput("Started bundled default Lumaveil", 30000)) << app.output().toStdString();

    // A second start hands its link to the running instance and exits 0; an unknown record cannot be
    // opened there.
    QProcess second;
    second.setProcessEnvironment(app.environment());
    second.start(app.program(), {QStringLiteral("lumaveil://wallpaper/00000000-0000-4000-8000-0000000000AA")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(app.waitForOutput("Gallery wallpaper 00000000-0000-4000-8000-0000000000AA could not be opened", 30000)) << app.output().toStdString();
    EXPECT_EQ(app.process().state(), QProcess::Running);

    // The application ends (SIGTERM, as when the session ends) and quits in order; the agent plays on:
    // the next start finds it running and starts none.
    const QList<int> agent = app.agents();
    app.process().terminate();
    ASSERT_TRUE(app.process().waitForFinished(20000));
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0);
    EXPECT_TRUE(app.waitForOutput("Lumaveil is ending on a termination signal", 5000)) << app.output().toStdString();
    app.start();
    ASSERT_TRUE(app.waitForOutput("Received initial update from Client observer: 1 clients, isRunning: true")) << app.output().toStdString();
    EXPECT_EQ(app.agents(), agent);
}

// SIGTERM while a settings change cannot be saved (the settings folder is read-only, so the main window
// refuses its close and would ask first): the application ends in order on the first signal and asks
// nothing, having tried once more to store the change.
TEST(AppEndToEnd, ATerminationSignalEndsTheAppInOrderWhileAChangeIsUnsaved)
{
    const InstallTree tree;
    ASSERT_TRUE(tree.isValid());
    RunningApp app(tree.root());
    const QString settings = app.configFolder() + QStringLiteral("/lumaveil");
    ASSERT_TRUE(QDir().mkpath(settings));
    ASSERT_TRUE(QFile::setPermissions(settings, QFile::ReadOwner | QFile::ExeOwner));
    const auto writable = qScopeGuard([&] { QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    // Root ignores the permissions: the folder is mounted read-only for the programs started from here.
    tovrani::testing::ReadOnlyFolder readOnly(settings);
    if (::geteuid() == 0)
        if (const QString reason = readOnly.makeReadOnly(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
    app.start();
    ASSERT_TRUE(app.waitForOutput("first-frame")) << app.output().toStdString();
    ASSERT_TRUE(app.waitForOutput("Telling the user that changes to")) << app.output().toStdString();

    app.process().terminate();
    ASSERT_TRUE(app.process().waitForFinished(30000)) << "the app runs on after SIGTERM\n" << app.output().toStdString();
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0);
    EXPECT_TRUE(app.output().contains("Lumaveil is ending on a termination signal")) << app.output().toStdString();
    EXPECT_TRUE(app.output().contains("that could not be stored")) << app.output().toStdString();
}

// The agent supervisor on the real programs, in a copy of the install tree whose agent can be rebuilt:
// a fresh start launches the one agent; after the agent's executable changes, the next start asks the
// running agent to quit by its pid and launches the new one.
TEST(AppEndToEnd, TheNextStartReplacesAnAgentWhoseExecutableWasRebuilt)
{
    const InstallTree tree(true);
    ASSERT_TRUE(tree.isValid());
    const QString agent = tree.agent();
    RunningApp app(tree.root());
    app.start();
    ASSERT_TRUE(app.waitForOutput("first-frame")) << app.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.agents().size() == 1; }, 60000)) << app.output().toStdString();
    const int first = app.agents().first();
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(first)).symLinkTarget(), QFileInfo(agent).canonicalFilePath());
    app.process().terminate();
    ASSERT_TRUE(app.process().waitForFinished(20000));

    // "Rebuilt": the executable is newer than the running agent's launch (touched; a running executable
    // cannot be opened for writing).
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(agent).constData(), times, 0), 0) << std::strerror(errno);
    ASSERT_EQ(app.agents(), QList<int>{first}) << "the agent plays on without the application";

    app.start();
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Terminating invalid clients: (%1)").arg(first).toUtf8())) << app.output().toStdString();
    EXPECT_TRUE(app.output().contains("Executable was modified after process launch - process is outdated"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<int> running = app.agents();
            return running.size() == 1 && running.first() != first;
        },
        60000))
        << app.output().toStdString();
}

// A second copy of the same installation with folders of its own (another user set-up on another
// display) runs beside the first: it starts an agent of its own and leaves the first copy's application
// and agent alone, even when that agent is outdated for it.
TEST(AppEndToEnd, ACopyWithFoldersOfItsOwnLeavesTheOtherCopysAppAndAgentAlone)
{
    const InstallTree tree(true);
    ASSERT_TRUE(tree.isValid());
    RunningApp first(tree.root());
    first.start();
    ASSERT_TRUE(first.waitForOutput("first-frame")) << first.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.agents().size() == 1; }, 60000)) << first.output().toStdString();
    const QList<int> firstAgent = first.agents();
    // Changed now, after the first agent started and before the second copy starts its own: only the
    // first agent is outdated.
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(tree.agent()).constData(), times, 0), 0) << std::strerror(errno);

    // A process's start time is known to a tick of the boot clock, not to the file clock's nanosecond:
    // the second copy's agent starts clearly after the change.
    QTest::qWait(2000);
    RunningApp second(tree.root());
    second.start();
    ASSERT_TRUE(second.waitForOutput("first-frame")) << second.output().toStdString();
    ASSERT_TRUE(second.waitForOutput(QStringLiteral("Client %1 works in other folders").arg(firstAgent.first()).toUtf8()))
        << second.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.agents().size() == 1; }, 60000)) << second.output().toStdString();
    EXPECT_FALSE(second.output().contains("Terminating invalid clients")) << second.output().toStdString();
    // The first copy may replace its agent itself (its program changed), never with the second's.
    EXPECT_EQ(first.process().state(), QProcess::Running);
    const QList<int> secondAgents = second.agents();
    for (const int agent : first.agents())
        EXPECT_FALSE(secondAgents.contains(agent)) << agent;
    EXPECT_FALSE(secondAgents.contains(firstAgent.first()));
}

// A link to a demo lumaveil, handed over by a second start, opens its page in the running window.
TEST(AppEndToEnd, ASecondStartsLinkToADemoLumaveilOpensItsPage)
{
    if (!QFileInfo(QStringLiteral(LUMAVEIL_BUILD_DIR "/libexec/lumaveil/LumaveilSeedDemo")).isExecutable())
        GTEST_SKIP() << "the seeding program is not built";
    const InstallTree tree;
    ASSERT_TRUE(tree.isValid());
    RunningApp app(tree.root());
    QTemporaryDir media;
    const auto names = seedDemoCatalog(app.environment(), media.path());
    ASSERT_TRUE(names) << "the demo catalog could not be seeded";
    const QString arcade = names->value(QStringLiteral("demo-arcade"));
    ASSERT_FALSE(arcade.isEmpty());

    app.start();
    ASSERT_TRUE(app.waitForOutput("first-frame")) << app.output().toStdString();
    QProcess second;
    second.setProcessEnvironment(app.environment());
    second.start(app.program(), {QStringLiteral("lumaveil://wallpaper/") + arcade});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(app.waitForOutput(("Opened gallery wallpaper " + arcade).toUtf8(), 30000)) << app.output().toStdString();
    // The lumaveil's page is on top: it titles the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return findWindow(QStringLiteral("Arcade Grid"), app.process().processId()).has_value(); }, 20000));
}

namespace {

// The top-level windows of process `pid` that are larger than 100×100, from the X server's window tree.
QStringList windowsOfProcess(qint64 pid)
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    if (!tree.waitForFinished(10000))
        return {};
    QStringList found;
    const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) .*\\s(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+"));
    for (const QString& entry : QString::fromUtf8(tree.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto match = line.match(entry);
        if (match.hasMatch() && match.captured(2).toInt() > 100 && match.captured(3).toInt() > 100 && windowProcess(match.captured(1)) == pid)
            found << match.captured(1);
    }
    return found;
}

QString installedText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// `cmake --install` into a prefix of its own gives a product that runs from there, without the build
// tree: the application's window opens, its agent starts from the prefix with its desktop window and
// plays the bundled default; the installed files name the prefix they were installed to.
TEST(AppInstall, TheProductInstalledIntoAnyPrefixRunsFromThere)
{
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/lumaveil-install-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString prefix = folder.filePath(QStringLiteral("prefix"));
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(LUMAVEIL_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    for (const char* relative :
        {"bin/Lumaveil", "libexec/lumaveil/LumaveilWallpaper", "libexec/lumaveil/LumaveilDaemon", "libexec/lumaveil/LumaveilSeedDemo",
            "share/lumaveil/bundles/com.tovrani.Lumaveil.json", "share/lumaveil/bundles/com.tovrani.Lumaveil.Wallpaper.json",
            "share/lumaveil/icons/play.fill.svg", "share/lumaveil/petals", "share/icons/hicolor/scalable/apps/com.tovrani.Lumaveil.svg",
            "lib/systemd/system/com.tovrani.LumaveilDaemon.socket", "share/lumaveil/demo-catalog/demo-arcade.mp4",
            "share/lumaveil/demo-catalog/demo-arcade-preview.mp4", "share/lumaveil/demo-catalog/demo-arcade-thumb.heic"})
        EXPECT_TRUE(QFileInfo::exists(prefix + QLatin1Char('/') + QLatin1String(relative))) << relative;
    // Developer tools stay in the build tree.
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/libexec/lumaveil/LumaveilGallery")));
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/share/lumaveil/bundles/com.tovrani.lumaveil.gallery.json")));

    const QString entry = installedText(prefix + QStringLiteral("/share/applications/com.tovrani.Lumaveil.desktop"));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=") + prefix + QStringLiteral("/bin/Lumaveil %u\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("x-scheme-handler/lumaveil;"))) << entry.toStdString();
    const QString unit = installedText(prefix + QStringLiteral("/lib/systemd/system/com.tovrani.LumaveilDaemon.service"));
    EXPECT_TRUE(unit.contains(QStringLiteral("\nExecStart=") + prefix + QStringLiteral("/libexec/lumaveil/LumaveilDaemon\n"))) << unit.toStdString();

    RunningApp app(prefix);
    app.start();
    ASSERT_TRUE(app.waitForOutput("first-frame")) << app.output().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return findWindow(QStringLiteral("Lumaveil"), app.process().processId()).has_value(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.agents().size() == 1; }, 60000)) << app.output().toStdString();
    const int agent = app.agents().first();
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(agent)).symLinkTarget(),
        QFileInfo(prefix + QStringLiteral("/libexec/lumaveil/LumaveilWallpaper")).canonicalFilePath());
    EXPECT_TRUE(app.waitForOutput("Started bundled default Lumaveil", 30000)) << app.output().toStdString();
    EXPECT_TRUE(app.waitForOutput("Successfully set resolved content", 60000)) << app.output().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windowsOfProcess(agent).isEmpty(); }, 30000)) << "the agent shows no desktop window";
    // The fresh home's record store gets the demo catalog from the installed media at this first start,
    // before the catalog loads, in the folder named for the product.
    EXPECT_TRUE(app.waitForOutput("Demo catalog written: 84 lumaveils", 60000)) << app.output().toStdString();
    EXPECT_TRUE(app.waitForOutput("Catalog sync completed successfully. Catalog now has 2 pages.", 60000)) << app.output().toStdString();
    EXPECT_FALSE(app.output().contains("limited functionality")) << app.output().toStdString();
    const QString cloud = app.environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/lumaveil/cloud/");
    EXPECT_TRUE(QFileInfo::exists(cloud + QStringLiteral("com.tovrani.Lumaveil/records.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(cloud + QStringLiteral("iCloud.com.tovrani.Lumaveil")));
}

// A packager's staged install (DESTDIR) puts every file under the staging folder while the installed
// files name the final prefix.
TEST(AppInstall, AStagedInstallNamesTheFinalPrefix)
{
    QTemporaryDir stage(QDir::tempPath() + QStringLiteral("/lumaveil-stage-XXXXXX"));
    ASSERT_TRUE(stage.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), stage.path());
    install.setProcessEnvironment(environment);
    install.start(QStringLiteral("cmake"),
        {QStringLiteral("--install"), QStringLiteral(LUMAVEIL_BUILD_DIR), QStringLiteral("--prefix"), QStringLiteral("/opt/lumaveil")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QString root = stage.path() + QStringLiteral("/opt/lumaveil");
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/bin/Lumaveil")).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/opt/lumaveil/bin/Lumaveil")));
    EXPECT_TRUE(installedText(root + QStringLiteral("/lib/systemd/system/com.tovrani.LumaveilDaemon.service"))
                    .contains(QStringLiteral("\nExecStart=/opt/lumaveil/libexec/lumaveil/LumaveilDaemon\n")));
    EXPECT_TRUE(installedText(root + QStringLiteral("/share/applications/com.tovrani.Lumaveil.desktop"))
                    .contains(QStringLiteral("\nExec=/opt/lumaveil/bin/Lumaveil %u\n")));
}
