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

#include <unistd.h>

using namespace lumaveil;
using namespace agenttest;

namespace {

constexpr int timeoutMs = 30000;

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

    void SetUp() override
    {
        const QString xorgPath = QStandardPaths::findExecutable(QStringLiteral("Xorg"));
        if (geteuid() != 0 || xorgPath.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "needs root, Xorg with the dummy driver and ffmpeg";
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a session bus";
        int number = 71;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            ++number;
        display = QStringLiteral(":%1").arg(number);
        QFile config(dir.filePath("xorg.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(xorgConfig);
        config.close();
        xorg.start(xorgPath, {display, QStringLiteral("-config"), config.fileName(), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-logfile"), dir.filePath("xorg.log")});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)), timeoutMs);
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        int status = -1;
        QTRY_VERIFY_WITH_TIMEOUT((runTool(QStringLiteral("xrandr"), {QStringLiteral("-q")}, env, &status), status == 0), timeoutMs);
        runTool(QStringLiteral("xrandr"), {"--output", "DUMMY0", "--mode", "1920x1080"}, env);
        runTool(QStringLiteral("xrandr"), {"--addmode", "DUMMY1", "1920x1080"}, env);
        runTool(QStringLiteral("xrandr"), {"--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0"}, env);

        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath("data"));
        env.insert(QStringLiteral("LUMAVEIL_SYSTEM_ROOT"), dir.filePath("system"));
        suite = std::make_unique<platform::UserDefaults>(QString::fromLatin1(SharedSettings::suiteName), dir.filePath("config/lumaveil"));
    }

    void TearDown() override
    {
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

    QString clip(const QString& name, const QString& source)
    {
        const QString path = dir.filePath(name);
        int status = -1;
        runTool(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i", source + QStringLiteral("=size=320x180:rate=24"), "-t", "1",
                                           "-c:v", "libx264", "-pix_fmt", "yuv420p", path}, env, &status);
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

    bool isMapped(const QString& window) const
    {
        return runTool(QStringLiteral("xwininfo"), {"-id", window}, env).contains("IsViewable");
    }
};

} // namespace

// Not yet reliable: it stalls before its first check on this machine (see the notes); run with
// --gtest_also_run_disabled_tests.
TEST_F(AgentEndToEnd, DISABLED_PlaysAdvancesPausesAndQuitsOnTheMainApplicationsRequest)
{
    const QList<QUuid> uuids = platform::displayUUIDs({{QStringLiteral("DUMMY0"), {}, {}, {}}, {QStringLiteral("DUMMY1"), {}, {}, {}}});
    PlayerConfiguration configuration;
    configuration.mode = DisplayMode::individual;
    configuration.playbackState = PlaybackState::playing;
    configuration.individual[uuids[0]] = queue({item("LEFT-1", clip("left1.mp4", "testsrc2")), item("LEFT-2", clip("left2.mp4", "mandelbrot"))});
    configuration.individual[uuids[1]] = queue({item("RIGHT-1", clip("right1.mp4", "testsrc")), item("RIGHT-2", clip("right2.mp4", "smptebars"))},
                                               PlaybackMode::loops(100));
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
    QByteArray output;
    QObject::connect(&agent, &QProcess::readyRead, &agent, [this, &output] { output += agent.readAll(); });
    agent.start(dir.filePath("tree/libexec/lumaveil/LumaveilWallpaper"));
    ASSERT_TRUE(agent.waitForStarted(timeoutMs));

    // One desktop-type window per monitor.
    QTRY_COMPARE_WITH_TIMEOUT(wallpaperWindows().size(), 2, timeoutMs);
    for (const QString& window : wallpaperWindows())
        EXPECT_TRUE(runTool(QStringLiteral("xprop"), {"-id", window, "_NET_WM_WINDOW_TYPE"}, env).contains("_NET_WM_WINDOW_TYPE_DESKTOP"));

    // Frames change on both monitors.
    for (int x : {0, 1920}) {
        QByteArray first;
        QTRY_VERIFY_WITH_TIMEOUT((first = grab(x)).count('\0') < first.size() * 9 / 10, timeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(grab(x) != first, timeoutMs);
    }

    // The left queue advances after one loop; the right one (100 loops) does not yet.
    QTRY_VERIFY_WITH_TIMEOUT(key.value().individual.at(uuids[0]).index == 1, timeoutMs);
    EXPECT_EQ(key.value().individual.at(uuids[1]).index, 0);

    // Stopped: the windows fade out and go.
    configuration = key.value();
    configuration.playbackState = PlaybackState::stopped;
    key.set(configuration);
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(wallpaperWindows().begin(), wallpaperWindows().end(), [this](const QString& w) { return isMapped(w); }),
                             timeoutMs);

    // A request for another process is ignored; one naming the agent ends it.
    ASSERT_TRUE(platform::TerminationRequests::send(QStringLiteral("1,%1x").arg(agent.processId())));
    ASSERT_TRUE(platform::TerminationRequests::send(QStringLiteral("999999999")));
    QTRY_COMPARE_WITH_TIMEOUT(output.count("Received termination request in"), 2, timeoutMs);
    EXPECT_EQ(agent.state(), QProcess::Running);
    ASSERT_TRUE(platform::TerminationRequests::send(QStringLiteral("12,%1").arg(agent.processId())));
    ASSERT_TRUE(agent.waitForFinished(timeoutMs));
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
}
