// The real agent on an Xorg server with the dummy driver and two RandR monitors.
#include "AgentTestSupport.h"

#include "Platform/Screens/Screen.h"
#include "Platform/System/TerminationRequests.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <unistd.h>

using namespace lumaveil;
using namespace agenttest;

namespace {

constexpr int timeoutMs = 20000;

// Polls `condition` (running the event loop) until it holds or the deadline passes. QTRY_* only returns
// from the function on a timeout, which gtest would count as a pass.
template <typename Condition>
bool eventually(Condition condition, int deadlineMs = timeoutMs)
{
    return QTest::qWaitFor(condition, deadlineMs);
}

const char* xorgConfig = R"(Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3840 1080
    EndSubSection
EndSection
)";

QByteArray runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env, int* exitCode = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(timeoutMs);
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

struct AgentEndToEnd : ::testing::Test {
    QTemporaryDir dir;
    QProcess xorg;
    QProcess agent;
    QString display;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<platform::UserDefaults> suite;
    QByteArray agentOutput;

    void SetUp() override
    {
        const QString xorgPath = QStandardPaths::findExecutable(QStringLiteral("Xorg"));
        if (geteuid() != 0 || xorgPath.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "needs root, Xorg with the dummy driver and ffmpeg";
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a session bus";
        QFile config(dir.filePath("xorg.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(xorgConfig);
        config.close();
        // Xorg picks a free display itself and writes its number to stdout (another session may be starting
        // servers at the same time, so a number chosen here could be taken by the time Xorg locks it).
        xorg.start(
            xorgPath, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-config"), config.fileName(), QStringLiteral("-noreset"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-logfile"), dir.filePath("xorg.log")});
        ASSERT_TRUE(xorg.waitForStarted(timeoutMs));
        QByteArray announced;
        ASSERT_TRUE(eventually([&] {
            announced += xorg.readAllStandardOutput();
            return announced.contains('\n') || xorg.state() == QProcess::NotRunning;
        }));
        bool isNumber = false;
        const int number = announced.trimmed().toInt(&isNumber);
        ASSERT_TRUE(isNumber && xorg.state() == QProcess::Running) << announced.toStdString();
        display = QStringLiteral(":%1").arg(number);
        ASSERT_TRUE(eventually([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); }));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        int status = -1;
        ASSERT_TRUE(eventually([&] { return runTool(QStringLiteral("xrandr"), {QStringLiteral("-q")}, env, &status), status == 0; }));
        // The monitors are set up before the agent starts, so it sees both screens at launch.
        for (const QStringList& arguments : {QStringList{"--output", "DUMMY0", "--mode", "1920x1080"},
                 QStringList{"--addmode", "DUMMY1", "1920x1080"}, QStringList{"--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0"}}) {
            runTool(QStringLiteral("xrandr"), arguments, env, &status);
            ASSERT_EQ(status, 0) << arguments.join(' ').toStdString();
        }
        ASSERT_TRUE(runTool(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")}, env).contains("DUMMY1 1920/"));

        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath("data"));
        env.insert(QStringLiteral("LUMAVEIL_SYSTEM_ROOT"), dir.filePath("system"));
        // Its own runtime folder: an agent running elsewhere on the machine holds the single-instance lock
        // of the shared one.
        QDir().mkpath(dir.filePath("runtime"));
        QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath("runtime"));
        suite = std::make_unique<platform::UserDefaults>(QString::fromLatin1(SharedSettings::suiteName), dir.filePath("config/lumaveil"));
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "Agent output:\n" << agentOutput.right(20000).toStdString() << std::endl;
        for (QProcess* process : {&agent, &xorg}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished(5000);
                }
            }
        }
    }

    // A video in the library's folder, the only one the agent copies from.
    QString clip(const QString& name, const QString& source)
    {
        QDir().mkpath(dir.filePath("data/Lumaveil/Library/Assets"));
        const QString path = dir.filePath("data/Lumaveil/Library/Assets/" + name);
        int status = -1;
        runTool(QStringLiteral("ffmpeg"),
            {"-loglevel", "error", "-y", "-f", "lavfi", "-i", source + QStringLiteral("=size=320x180:rate=24"), "-t", "1", "-c:v", "libx264",
                "-pix_fmt", "yuv420p", path},
            env, &status);
        EXPECT_EQ(status, 0);
        return path;
    }

    QByteArray grab(int x) const
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-f", "x11grab", "-video_size", "1920x1080", "-i",
                                                    display + QStringLiteral("+%1,0").arg(x), "-frames:v", "1", "-f", "rawvideo", "-"});
        process.waitForFinished(timeoutMs);
        return process.readAllStandardOutput();
    }

    QStringList wallpaperWindows() const
    {
        QStringList windows;
        for (const QByteArray& line : runTool(QStringLiteral("xwininfo"), {"-root", "-tree"}, env).split('\n')) {
            if (line.contains("\"Lumaveil Wallpaper\""))
                windows << QString::fromLatin1(line.trimmed().split(' ').first());
        }
        return windows;
    }

    QByteArray windowInfo(const QString& window) const { return runTool(QStringLiteral("xwininfo"), {"-id", window}, env); }

    bool anyWindowMapped() const
    {
        const QStringList windows = wallpaperWindows();
        return std::any_of(windows.begin(), windows.end(), [this](const QString& w) { return windowInfo(w).contains("IsViewable"); });
    }

    // True when the monitor at `x` shows a picture that is not black and changes between two grabs.
    bool showsChangingVideo(int x) const
    {
        const QByteArray first = grab(x);
        if (first.isEmpty() || first.count('\0') >= first.size() * 9 / 10)
            return false;
        const QByteArray second = grab(x);
        return !second.isEmpty() && second != first;
    }
};

} // namespace

TEST_F(AgentEndToEnd, PlaysAdvancesPausesAndQuitsOnTheMainApplicationsRequest)
{
    const QList<QUuid> uuids = platform::displayUUIDs({{QStringLiteral("DUMMY0"), {}, {}, {}}, {QStringLiteral("DUMMY1"), {}, {}, {}}});
    PlayerConfiguration configuration;
    configuration.mode = DisplayMode::individual;
    configuration.playbackState = PlaybackState::playing;
    configuration.individual[uuids[0]] = queue({item("LEFT-1", clip("left1.mp4", "testsrc2")), item("LEFT-2", clip("left2.mp4", "mandelbrot"))});
    configuration.individual[uuids[1]] =
        queue({item("RIGHT-1", clip("right1.mp4", "testsrc")), item("RIGHT-2", clip("right2.mp4", "smptebars"))}, PlaybackMode::loops(100));
    const PlayerConfigurationKey key = SharedSettings::makePlayerConfigurationKey(*suite);
    key.set(configuration);
    platform::DefaultsKey<bool>(QStringLiteral("enableAerialCreation"), true, *suite).set(false);

    // The agent runs from a tree whose main application is this test program, so its requests count.
    const QString agentPath = QStringLiteral(LUMAVEIL_AGENT_PATH);
    ASSERT_TRUE(QFile::exists(agentPath));
    QDir().mkpath(dir.filePath("tree/libexec/lumaveil"));
    QDir().mkpath(dir.filePath("tree/bin"));
    ASSERT_TRUE(QFile::copy(agentPath, dir.filePath("tree/libexec/lumaveil/LumaveilWallpaper")));
    QFile::setPermissions(dir.filePath("tree/libexec/lumaveil/LumaveilWallpaper"), QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), dir.filePath("tree/bin/Lumaveil")));
    agent.setProcessEnvironment(env);
    agent.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray& output = agentOutput;
    QObject::connect(&agent, &QProcess::readyRead, &agent, [this, &output] { output += agent.readAll(); });
    agent.start(dir.filePath("tree/libexec/lumaveil/LumaveilWallpaper"));
    ASSERT_TRUE(agent.waitForStarted(timeoutMs));

    // One desktop-type window per monitor, each covering its monitor. A window can be replaced while the agent
    // settles (moving a window to another screen recreates it), so the whole set is checked at once.
    QStringList origins;
    const auto windowsSettled = [&] {
        origins.clear();
        const QStringList windows = wallpaperWindows();
        for (const QString& window : windows) {
            const QByteArray info = windowInfo(window);
            if (!info.contains("IsViewable") || !info.contains("Width: 1920") || !info.contains("Height: 1080")
                || !runTool(QStringLiteral("xprop"), {"-id", window, "_NET_WM_WINDOW_TYPE"}, env).contains("_NET_WM_WINDOW_TYPE_DESKTOP"))
                return false;
            origins << QString::fromLatin1(info.mid(info.indexOf("Absolute upper-left X:")).split('\n').first().split(':').last().trimmed());
        }
        origins.sort();
        return origins == QStringList({"0", "1920"});
    };
    ASSERT_TRUE(eventually(windowsSettled)) << origins.join(' ').toStdString() << "\n"
                                            << runTool(QStringLiteral("xwininfo"), {"-root", "-tree"}, env).toStdString();

    // Frames change on both monitors.
    for (int x : {0, 1920})
        ASSERT_TRUE(eventually([&] { return showsChangingVideo(x); })) << "monitor at x=" << x;

    // The left queue advances after one loop; the right one (100 loops) does not yet.
    ASSERT_TRUE(eventually([&] { return key.value().individual.at(uuids[0]).index == 1; }));
    EXPECT_EQ(key.value().individual.at(uuids[1]).index, 0);

    // Stopped: the windows fade out and go.
    configuration = key.value();
    configuration.playbackState = PlaybackState::stopped;
    key.set(configuration);
    ASSERT_TRUE(eventually([&] { return !anyWindowMapped(); }));

    // A request for another process is ignored; one naming the agent ends it.
    ASSERT_TRUE(platform::TerminationRequests::send(QStringLiteral("1,%1x").arg(agent.processId())));
    ASSERT_TRUE(platform::TerminationRequests::send(QStringLiteral("999999999")));
    ASSERT_TRUE(eventually([&] { return output.count("Received termination request in") == 2; }));
    EXPECT_EQ(agent.state(), QProcess::Running);
    ASSERT_TRUE(platform::TerminationRequests::send(QStringLiteral("12,%1").arg(agent.processId())));
    ASSERT_TRUE(agent.waitForFinished(timeoutMs));
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
}
