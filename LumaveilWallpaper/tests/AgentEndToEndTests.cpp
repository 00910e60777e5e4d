// The real agent on an Xorg server with the dummy driver and two RandR monitors.
#include "AgentTestSupport.h"

#include "Platform/Screens/Screen.h"
#include "Platform/DesktopPicture/DesktopPicture.h"
#include "Platform/System/TerminationRequests.h"
#include "Testing/FullDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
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
    QProcess windowManager;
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
        // No desktop of the machine takes the pictures: they go to this display's root window and their record.
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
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
        for (QProcess* process : {&agent, &windowManager, &xorg}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished(5000);
                }
            }
        }
    }

    // Starts icewm, a window manager with a taskbar panel along the bottom of the primary monitor, and
    // waits until the panel has taken its strip from the work area. Skips the test without icewm.
    void startWindowManagerWithPanel()
    {
        const QString icewm = QStandardPaths::findExecutable(QStringLiteral("icewm"));
        if (icewm.isEmpty())
            GTEST_SKIP() << "needs icewm (scripts/install-deps)";
        QProcessEnvironment managerEnv = env;
        QDir().mkpath(dir.filePath("home"));
        managerEnv.insert(QStringLiteral("HOME"), dir.filePath("home"));
        windowManager.setProcessEnvironment(managerEnv);
        windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager.start(icewm, {});
        ASSERT_TRUE(windowManager.waitForStarted(timeoutMs));
        ASSERT_TRUE(eventually([&] { return runTool(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}, env).contains("window id"); }));
        QByteArray workArea;
        ASSERT_TRUE(eventually([&] {
            workArea = runTool(QStringLiteral("xprop"), {"-root", "_NET_WORKAREA"}, env);
            const QList<QByteArray> values = workArea.mid(workArea.indexOf('=') + 1).split(',');
            return values.size() >= 4 && values[3].trimmed().toInt() > 0 && values[3].trimmed().toInt() < 1080;
        })) << "no panel: "
            << workArea.toStdString();
    }

    // A video of `seconds` in the library's folder, the only one the agent copies from.
    QString clip(const QString& name, const QString& source, int seconds = 1)
    {
        QDir().mkpath(dir.filePath("data/Lumaveil/Library/Assets"));
        const QString path = dir.filePath("data/Lumaveil/Library/Assets/" + name);
        int status = -1;
        runTool(QStringLiteral("ffmpeg"),
            {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                source + (source.contains(QLatin1Char('=')) ? QStringLiteral(":") : QStringLiteral("=")) + QStringLiteral("size=320x180:rate=24"),
                "-t", QString::number(seconds), "-c:v", "libx264", "-pix_fmt", "yuv420p", path},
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

    // The rectangles of the window's input region (-1 when the display cannot be reached).
    int inputRectangleCount(const QString& window) const
    {
        Display* x = XOpenDisplay(display.toLatin1().constData());
        if (!x)
            return -1;
        int count = -1;
        int ordering = 0;
        XRectangle* rectangles = XShapeGetRectangles(x, Window(window.toULong(nullptr, 16)), ShapeInput, &count, &ordering);
        if (rectangles)
            XFree(rectangles);
        XCloseDisplay(x);
        return count;
    }

    // The colour (0xRRGGBB) at a point of the root window's background pixmap (_XROOTPMAP_ID); none
    // while there is none.
    std::optional<quint32> rootPixmapPixel(int x, int y) const
    {
        Display* connection = XOpenDisplay(display.toLatin1().constData());
        if (!connection)
            return std::nullopt;
        std::optional<quint32> colour;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        const Atom property = XInternAtom(connection, "_XROOTPMAP_ID", False);
        if (XGetWindowProperty(connection, DefaultRootWindow(connection), property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &remaining, &data)
                == Success
            && type == XA_PIXMAP && count == 1) {
            const Pixmap pixmap = *reinterpret_cast<Pixmap*>(data);
            if (XImage* image = XGetImage(connection, pixmap, x, y, 1, 1, AllPlanes, ZPixmap)) {
                colour = quint32(XGetPixel(image, 0, 0)) & 0xffffff;
                XDestroyImage(image);
            }
        }
        if (data)
            XFree(data);
        XCloseDisplay(connection);
        return colour;
    }

    // Starts the agent from a tree whose main application is this test program, so its requests count.
    void startAgent()
    {
        const QString agentPath = QStringLiteral(LUMAVEIL_AGENT_PATH);
        ASSERT_TRUE(QFile::exists(agentPath));
        QDir().mkpath(dir.filePath("tree/libexec/lumaveil"));
        QDir().mkpath(dir.filePath("tree/bin"));
        ASSERT_TRUE(QFile::copy(agentPath, dir.filePath("tree/libexec/lumaveil/LumaveilWallpaper")));
        QFile::setPermissions(dir.filePath("tree/libexec/lumaveil/LumaveilWallpaper"), QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), dir.filePath("tree/bin/Lumaveil")));
        agent.setProcessEnvironment(env);
        agent.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&agent, &QProcess::readyRead, &agent, [this] { agentOutput += agent.readAll(); });
        agent.start(dir.filePath("tree/libexec/lumaveil/LumaveilWallpaper"));
        ASSERT_TRUE(agent.waitForStarted(timeoutMs));
    }

    // The frames of the shown wallpaper windows in global coordinates, sorted by x; empty when one of
    // them is not of the desktop type.
    QList<QRect> shownWindowFrames() const
    {
        QList<QRect> frames;
        for (const QString& window : wallpaperWindows()) {
            const QByteArray info = windowInfo(window);
            if (!info.contains("IsViewable"))
                continue;
            if (!runTool(QStringLiteral("xprop"), {"-id", window, "_NET_WM_WINDOW_TYPE"}, env).contains("_NET_WM_WINDOW_TYPE_DESKTOP"))
                return {};
            const auto field = [&](const char* name) {
                const qsizetype at = info.indexOf(name);
                return at < 0 ? -1 : info.mid(at + qstrlen(name)).split('\n').first().trimmed().toInt();
            };
            frames << QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:"));
        }
        std::sort(frames.begin(), frames.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
        return frames;
    }

    static QString framesText(const QList<QRect>& frames)
    {
        QStringList texts;
        for (const QRect& frame : frames)
            texts << QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
        return texts.join(QLatin1Char(' '));
    }

    // Exactly one shown desktop-type wallpaper window per monitor, each covering its monitor whole.
    bool windowsSettled(QList<QRect>* framesOut = nullptr, const QList<QRect>& monitors = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}) const
    {
        const QList<QRect> frames = shownWindowFrames();
        if (framesOut)
            *framesOut = frames;
        return frames == monitors && wallpaperWindows().size() == monitors.size();
    }

    // The two monitors' display UUIDs, in the order DUMMY0, DUMMY1.
    static QList<QUuid> displays()
    {
        return platform::displayUUIDs({{QStringLiteral("DUMMY0"), {}, {}, {}}, {QStringLiteral("DUMMY1"), {}, {}, {}}});
    }

    // Mirrored playback of `items`.
    void playMirrored(std::vector<PlaylistItem> items, PlaybackMode mode = PlaybackMode::loops(100))
    {
        PlayerConfiguration configuration;
        configuration.mode = DisplayMode::mirrored;
        configuration.playbackState = PlaybackState::playing;
        configuration.mirrored = queue(std::move(items), mode);
        SharedSettings::makePlayerConfigurationKey(*suite).set(configuration);
    }

    void setAerialCreation(bool enabled) const { platform::DefaultsKey<bool>(QStringLiteral("enableAerialCreation"), true, *suite).set(enabled); }

    // The agent playing one clip mirrored, with lock-screen support as given, once both monitors show it.
    void startPlayingOneClip(bool aerialCreation)
    {
        playMirrored({item("ONE", clip("one.mp4", "testsrc2"))});
        setAerialCreation(aerialCreation);
        startAgent();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(eventually([&] { return windowsSettled(); }));
        for (const int x : {0, 1920})
            ASSERT_TRUE(eventually([&] { return showsChangingVideo(x); })) << "monitor at x=" << x;
    }

    bool anyWindowMapped() const
    {
        const QStringList windows = wallpaperWindows();
        return std::any_of(windows.begin(), windows.end(), [this](const QString& w) { return windowInfo(w).contains("IsViewable"); });
    }

    // True when the monitor at `x` shows a picture that is not black and stays the same between two grabs.
    bool showsStill(int x) const
    {
        const QByteArray first = grab(x);
        if (first.isEmpty() || first.count('\0') >= first.size() * 9 / 10)
            return false;
        return grab(x) == first;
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
    const QList<QUuid> uuids = displays();
    PlayerConfiguration configuration;
    configuration.mode = DisplayMode::individual;
    configuration.playbackState = PlaybackState::playing;
    configuration.individual[uuids[0]] = queue({item("LEFT-1", clip("left1.mp4", "testsrc2")), item("LEFT-2", clip("left2.mp4", "mandelbrot"))});
    configuration.individual[uuids[1]] =
        queue({item("RIGHT-1", clip("right1.mp4", "testsrc")), item("RIGHT-2", clip("right2.mp4", "smptebars"))}, PlaybackMode::loops(100));
    const PlayerConfigurationKey key = SharedSettings::makePlayerConfigurationKey(*suite);
    key.set(configuration);
    setAerialCreation(false);

    startAgent();
    if (HasFatalFailure())
        return;
    QByteArray& output = agentOutput;

    // One desktop-type window per monitor, each covering its monitor. A window can be replaced while the agent
    // settles (moving a window to another screen recreates it), so the whole set is checked at once.
    QList<QRect> frames;
    ASSERT_TRUE(eventually([&] { return windowsSettled(&frames); })) << framesText(frames).toStdString() << "\n"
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
    ASSERT_TRUE(eventually([&] { return output.count("Received termination request in") == 2; }, 60000));
    EXPECT_EQ(agent.state(), QProcess::Running);
    ASSERT_TRUE(platform::TerminationRequests::send(QStringLiteral("12,%1").arg(agent.processId())));
    ASSERT_TRUE(agent.waitForFinished(timeoutMs));
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
}

TEST_F(AgentEndToEnd, TheDesktopWindowsLetClicksThroughAndStayOutOfTaskbarsAndPagers)
{
    // A window manager with a taskbar: it keeps the windows' states, and forgets them when a window is hidden.
    startWindowManagerWithPanel();
    if (IsSkipped() || HasFatalFailure())
        return;

    playMirrored({item("ONE", clip("one.mp4", "testsrc2"))});
    setAerialCreation(false);
    startAgent();
    if (HasFatalFailure())
        return;
    const PlayerConfigurationKey key = SharedSettings::makePlayerConfigurationKey(*suite);
    // Also after the windows were hidden and shown again (stopped, then played).
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "at start" : "shown again");
        QList<QRect> frames;
        ASSERT_TRUE(eventually([&] { return windowsSettled(&frames); })) << framesText(frames).toStdString();
        for (const QString& window : wallpaperWindows()) {
            // The window manager writes the states it keeps.
            QByteArray state;
            EXPECT_TRUE(eventually([&] {
                state = runTool(QStringLiteral("xprop"), {"-id", window, "_NET_WM_STATE"}, env);
                return state.contains("_NET_WM_STATE_SKIP_TASKBAR") && state.contains("_NET_WM_STATE_SKIP_PAGER");
            })) << state.toStdString();
            // In the window manager's desktop layer (0), which its taskbar leaves out, not lifted into
            // the layer of windows kept below others (2) by a "below" state.
            const QByteArray layer = runTool(QStringLiteral("xprop"), {"-id", window, "_WIN_LAYER"}, env);
            EXPECT_TRUE(layer.contains("_WIN_LAYER(CARDINAL) = 0")) << layer.toStdString();
            EXPECT_FALSE(state.contains("_NET_WM_STATE_BELOW")) << state.toStdString();
            EXPECT_EQ(inputRectangleCount(window), 0) << "window " << window.toStdString() << " takes input";
        }
        PlayerConfiguration configuration = key.value();
        configuration.playbackState = PlaybackState::stopped;
        key.set(configuration);
        ASSERT_TRUE(eventually([&] { return !anyWindowMapped(); }));
        configuration.playbackState = PlaybackState::playing;
        key.set(configuration);
    }

    // Ended with the session (SIGTERM), the agent quits as on the main application's request.
    agent.terminate();
    ASSERT_TRUE(agent.waitForFinished(timeoutMs));
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent.exitCode(), 0);
    agentOutput += agent.readAll();
    EXPECT_TRUE(agentOutput.contains("LumaveilWallpaper is ending on a termination signal"));
}

// With a window manager whose panel takes a strip of the primary monitor, and with none.
struct AgentEndToEndCoverage : AgentEndToEnd, ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(, AgentEndToEndCoverage, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderAPanel" : "WithoutWindowManager"; });

TEST_P(AgentEndToEndCoverage, EachDesktopWindowCoversItsWholeMonitorAlsoAfterTheMonitorsChange)
{
    if (GetParam()) {
        startWindowManagerWithPanel();
        if (IsSkipped() || HasFatalFailure())
            return;
    }
    playMirrored({item("ONE", clip("one.mp4", "testsrc2"))});
    setAerialCreation(false);
    startAgent();
    if (HasFatalFailure())
        return;
    QList<QRect> frames;
    ASSERT_TRUE(eventually([&] { return windowsSettled(&frames); })) << framesText(frames).toStdString();
    if (GetParam()) {
        // Still under the panel: the tree lists the topmost windows first. (A listing breaks off when a
        // window goes while it is read.)
        QByteArray tree;
        EXPECT_TRUE(eventually([&] {
            tree = runTool(QStringLiteral("xwininfo"), {"-root", "-tree"}, env);
            const qsizetype panel = tree.indexOf("(\"icewm\" \"TaskBar\")");
            const qsizetype wallpaper = tree.indexOf("\"Lumaveil Wallpaper\"");
            return panel >= 0 && wallpaper > panel;
        })) << tree.toStdString();
    }

    // The left monitor gets smaller; the right one moves left to stay beside it.
    int status = -1;
    runTool(QStringLiteral("xrandr"),
        {"--output", "DUMMY0", "--mode", "1600x900", "--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0"}, env, &status);
    ASSERT_EQ(status, 0);
    const QList<QRect> changed = {{0, 0, 1600, 900}, {1600, 0, 1920, 1080}};
    ASSERT_TRUE(eventually([&] { return windowsSettled(&frames, changed); })) << framesText(frames).toStdString();

    // And back.
    runTool(QStringLiteral("xrandr"),
        {"--output", "DUMMY0", "--mode", "1920x1080", "--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0"}, env, &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(eventually([&] { return windowsSettled(&frames); })) << framesText(frames).toStdString();
}

TEST_F(AgentEndToEnd, TurningLockScreenSupportOffMakesAStillFrameTheDesktopPicture)
{
    startPlayingOneClip(true);
    if (HasFatalFailure())
        return;
    const platform::RecordedDesktopPicture records(platform::SystemRoot(dir.filePath("system")));
    QStringList recordPaths;
    for (const QUuid& display : displays())
        recordPaths << records.recordPath(display);
    // With lock-screen support on, the agent stages aerials and leaves the desktop picture alone.
    ASSERT_TRUE(eventually([&] { return agentOutput.contains("Reconciling system wallpapers/aerials..."); }));
    for (const QString& path : recordPaths)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();

    setAerialCreation(false);
    for (const QString& path : recordPaths) {
        ASSERT_TRUE(eventually([&] { return QFile::exists(path); })) << path.toStdString();
        QFile record(path);
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        const QImage frame(QUrl(QString::fromUtf8(record.readAll())).toLocalFile());
        ASSERT_FALSE(frame.isNull()) << "the record names a picture";
        EXPECT_GT(frame.width(), 0);
        EXPECT_NE(frame.pixelColor(frame.width() / 2, frame.height() / 2), QColor(Qt::black)) << "a frame of the video";
    }
    // No desktop runs on this display: each monitor's frame is on the root window's background.
    for (const int x : {960, 1920 + 960}) {
        EXPECT_TRUE(eventually([&] {
            const auto colour = rootPixmapPixel(x, 540);
            return colour && *colour != 0;
        })) << "a frame on the root pixmap at x "
            << x;
    }
}

TEST_F(AgentEndToEnd, StoppedWithLockScreenSupportOnEachDesktopShowsAStillOfWhatPlayed)
{
    startPlayingOneClip(true);
    if (HasFatalFailure())
        return;

    const PlayerConfigurationKey key = SharedSettings::makePlayerConfigurationKey(*suite);
    PlayerConfiguration configuration = key.value();
    configuration.playbackState = PlaybackState::stopped;
    key.set(configuration);
    ASSERT_TRUE(eventually([&] { return agentOutput.contains("Setting playback state: stopped"); }));
    // Each monitor's desktop window stays and holds the paused frame, not the black of an empty root window.
    for (const int x : {0, 1920})
        EXPECT_TRUE(eventually([&] { return windowsSettled() && showsStill(x); })) << "monitor at x=" << x;
    EXPECT_TRUE(windowsSettled());

    configuration.playbackState = PlaybackState::playing;
    key.set(configuration);
    for (const int x : {0, 1920})
        EXPECT_TRUE(eventually([&] { return showsChangingVideo(x); })) << "plays again at x=" << x;
}

// Without the helper (none runs here) the lock-screen store is not kept: neither the update after playback
// starts nor the validation that a change in the watched folder starts writes anything.
TEST_F(AgentEndToEnd, WithoutTheHelperAChangeInTheWatchedFolderWritesNoLockScreenStore)
{
    QDir().mkpath(dir.filePath("system"));
    PlaylistItem one = item("ONE", clip("one.mp4", "testsrc2"));
    QImage thumbnail(32, 18, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkCyan);
    ASSERT_TRUE(thumbnail.save(dir.filePath("data/Lumaveil/Library/Assets/one.png")));
    one.thumbnailUrl = QUrl::fromLocalFile(dir.filePath("data/Lumaveil/Library/Assets/one.png"));
    playMirrored({one});
    setAerialCreation(true);
    startAgent();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(eventually([&] { return windowsSettled(); }));
    ASSERT_TRUE(eventually([&] { return agentOutput.contains("Legacy Aerial mode but daemon status was not connected, aborting"); }));
    QFile change(dir.filePath("system/outside-change"));
    ASSERT_TRUE(change.open(QIODevice::WriteOnly));
    change.write("changed by another program");
    change.close();
    ASSERT_TRUE(eventually([&] { return agentOutput.contains("Scheduling wallpaper validation: reason=fileChanged"); }));
    ASSERT_TRUE(
        eventually([&] { return agentOutput.contains("Wallpaper validation failed") || agentOutput.contains("Wallpaper validation result"); }));
    QStringList written;
    QDirIterator files(dir.filePath("system"), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (!path.endsWith(QLatin1String("/outside-change")))
            written << path;
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AgentEndToEnd, OnAFullCacheDiskTheLibraryFilePlaysAndTheCopyIsMadeOnceSpaceReturns)
{
    tovrani::testing::FullDisk disk("1m");
    if (!disk.isMounted())
        GTEST_SKIP() << "needs a tmpfs: " << disk.unavailableReason().toStdString();
    // The agent's cache folder is the full disk.
    QDir().mkpath(dir.filePath("data/LumaveilWallpaper"));
    ASSERT_TRUE(QFile::link(disk.path(), dir.filePath("data/LumaveilWallpaper/.cache")));
    playMirrored({item("ONE", clip("one.mp4", "testsrc2"))});
    setAerialCreation(false);
    disk.fill();
    startAgent();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(eventually([&] { return windowsSettled(); }));
    for (int x : {0, 1920})
        ASSERT_TRUE(eventually([&] { return showsChangingVideo(x); })) << "monitor at x=" << x;
    const auto copies = [&] { return QDir(disk.path()).entryList({QStringLiteral("*.mov")}, QDir::Files); };
    EXPECT_TRUE(copies().isEmpty());

    disk.release();
    ASSERT_TRUE(eventually([&] { return copies().size() == 1 && !copies().first().contains(QLatin1String("_temp_")); }, 60000))
        << copies().join(' ').toStdString();
    // The copy takes over from the library file.
    const QByteArray playsCopy = QStringLiteral("Creating view for: ONE [file://%1").arg(dir.filePath("data/LumaveilWallpaper/.cache/ONE")).toUtf8();
    EXPECT_TRUE(eventually([&] { return agentOutput.contains(playsCopy) && showsChangingVideo(0); }));
}

TEST_F(AgentEndToEnd, ANewItemCrossFadesFromTheOldOne)
{
    // A red and a blue clip of two seconds each, one loop each: the item changes every two seconds, the
    // old clip having just ended its loop.
    playMirrored({item("RED", clip("red.mp4", "color=c=red", 2)), item("BLUE", clip("blue.mp4", "color=c=blue", 2))}, PlaybackMode::loops(1));
    setAerialCreation(false);
    startAgent();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(eventually([&] { return windowsSettled(); }));

    // The middle of the left monitor, 25 times a second for six seconds.
    const auto recordCentre = [&] {
        QProcess ffmpeg;
        ffmpeg.setProcessEnvironment(env);
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-f", "x11grab", "-framerate", "25", "-video_size", "2x2", "-i",
                                                   display + QStringLiteral("+960,540"), "-t", "6", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
        ffmpeg.waitForFinished(timeoutMs);
        return ffmpeg.readAllStandardOutput();
    };
    // A 0.4 s cross-fade spans ten frames, most of them showing both clips at part strength. A cut shows
    // none; a fade spent while the window could not draw shows a frame or two.
    int red = 0;
    int blue = 0;
    int longestBlend = 0;
    const auto partial = [](int value) { return value >= 8 && value < 230; };
    for (int attempt = 0; attempt < 5 && longestBlend < 4; ++attempt) {
        const QByteArray frames = recordCentre();
        int blend = 0;
        for (qsizetype at = 0; at + 3 <= frames.size(); at += 2 * 2 * 3) {
            const int r = quint8(frames[at]);
            const int b = quint8(frames[at + 2]);
            red += r > 215 && b < 40 ? 1 : 0;
            blue += b > 215 && r < 40 ? 1 : 0;
            blend = partial(r) && partial(b) ? blend + 1 : 0;
            longestBlend = std::max(longestBlend, blend);
        }
    }
    EXPECT_GT(red, 0) << "the red clip plays";
    EXPECT_GT(blue, 0) << "the blue clip plays";
    EXPECT_GE(longestBlend, 4) << "no change blends red and blue through its fade";
}
