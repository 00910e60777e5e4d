/*
 * Plays a window manager and a compositor with raw properties and selections through a
 * TestDisplay, then checks what the platform functions make of them. Two tests start icewm and
 * picom for real and are skipped where these are not installed. Qt fixes its platform and scale
 * factor when the application starts, so cases that need other values run this executable again
 * through runChild(), and an environment variable selects the case. Raw changes are followed by
 * x.sync() before they are read, since xcb only queues them.
 */
#include "Platform/WindowFrame/WindowFrame.h"
#include "Testing/TestDisplay.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace platform;
using lumaveil::x11test::startFakeManager;
using lumaveil::x11test::TestDisplay;

namespace {

// Asserted first by the tests that need X: off X11 the functions answer "none", and the checks for
// an absent manager or compositor would pass without testing anything.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A program the test starts on its display, stopped when the object goes.
struct Program {
    // Declared before `process` and so destroyed after it: the directory exists for as long as the
    // program may use it.
    QTemporaryDir home;
    QProcess process;

    explicit Program(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No one's own settings change what it does.
        environment.insert(QStringLiteral("HOME"), home.path());
        // Set as well as HOME, because an inherited XDG_CONFIG_HOME would take precedence over the
        // one derived from HOME.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
    }
    ~Program()
    {
        // Asks the program to quit and waits up to 10 seconds before killing it. The waiting
        // matters to tests that check, right after the scope closes, that nothing runs any more.
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Takes what has been printed since the last call; with merged channels this includes the
    // error output.
    std::string output() { return process.readAll().toStdString(); }
};

const char* const childCaseVariable = "LUMAVEIL_WINDOW_FRAME_CASE";

// Runs this program's child case `name` with `extra` in its environment.
void runChild(const char* name, const QProcessEnvironment& extra)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inserted after the inherited variables, so `extra` wins where both set the same name.
    environment.insert(extra);
    environment.insert(QString::fromLatin1(childCaseVariable), QString::fromLatin1(name));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter keeps the child to the one case; without it the child would run the whole suite
    // and start children again.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=WindowFrameChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000)) << "the child did not finish";
    const std::string output = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output;
    // The exit code alone is not enough: a run whose only test was skipped also exits with 0, but
    // reports 0 tests passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace

TEST(WindowManagerSupport, WithoutAWindowManagerNoneRuns)
{
    ASSERT_TRUE(onX11());
    TestDisplay x;
    const WindowManagerSupport support = readWindowManagerSupport();
    EXPECT_FALSE(support.running);
    EXPECT_EQ(support.name, QString());
    EXPECT_FALSE(support.movesAndResizesForClients);
}

TEST(WindowManagerSupport, AWindowManagerIsKnownByItsCheckWindowThatNamesItself)
{
    ASSERT_TRUE(onX11());
    TestDisplay x;
    // The accented letter shows that the name is decoded as UTF-8.
    const xcb_window_t manager = startFakeManager(x, "Fenêtre WM", true);
    WindowManagerSupport support = readWindowManagerSupport();
    EXPECT_TRUE(support.running);
    EXPECT_EQ(support.name, QStringLiteral("Fenêtre WM"));
    EXPECT_TRUE(support.movesAndResizesForClients);

    // The new list is valid but lacks `_NET_WM_MOVERESIZE`, and the name goes too. The manager
    // still counts as running, because only the check window decides that.
    x.set32(x.root, "_NET_SUPPORTED", XCB_ATOM_ATOM, {x.atom("_NET_SUPPORTING_WM_CHECK"), x.atom("_NET_WM_NAME")});
    x.remove(manager, "_NET_WM_NAME");
    x.sync();
    support = readWindowManagerSupport();
    EXPECT_TRUE(support.running);
    EXPECT_EQ(support.name, QString());
    EXPECT_FALSE(support.movesAndResizesForClients) << "moving is left to the frame when not listed";

    // The root names a window that does not name itself (an id reused by another client).
    const xcb_window_t other = x.createWindow();
    // `other` has no check property of its own, so the second step of the lookup finds nothing.
    x.set32(x.root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {other});
    x.sync();
    EXPECT_FALSE(readWindowManagerSupport().running);
}

TEST(WindowManagerSupport, TheCheckLeftByAWindowManagerThatQuitReadsAsNone)
{
    ASSERT_TRUE(onX11());
    TestDisplay x;
    const xcb_window_t manager = startFakeManager(x, "Gone WM", true);
    ASSERT_TRUE(readWindowManagerSupport().running);
    // Only the window goes; the root's properties stay behind, as after a manager that died.
    x.destroyWindow(manager);
    x.sync();
    const WindowManagerSupport support = readWindowManagerSupport();
    EXPECT_FALSE(support.running);
    EXPECT_FALSE(support.movesAndResizesForClients) << "the stale list promises nothing";
}

TEST(WindowManagerSupport, IcewmRunsAndMovesWindowsForItsClients)
{
    ASSERT_TRUE(onX11());
    const QString icewm = QStandardPaths::findExecutable(QStringLiteral("icewm"));
    if (icewm.isEmpty())
        GTEST_SKIP() << "icewm is not installed";
    {
        // The inner scope ends with Program's destructor, so icewm has been stopped before the
        // last check.
        Program manager(icewm, {});
        ASSERT_TRUE(manager.process.waitForStarted(10000));
        // Also stops waiting when icewm exits early, so that a failed start is reported at once
        // with its output instead of after a minute.
        QTRY_VERIFY_WITH_TIMEOUT(readWindowManagerSupport().running || manager.process.state() != QProcess::Running, 60000);
        const WindowManagerSupport support = readWindowManagerSupport();
        ASSERT_TRUE(support.running) << manager.output();
        EXPECT_TRUE(support.name.startsWith(QLatin1String("IceWM"))) << support.name.toStdString();
        EXPECT_TRUE(support.movesAndResizesForClients);
    }
    EXPECT_FALSE(readWindowManagerSupport().running) << "icewm has quit";
}

TEST(Compositor, TheSelectionsOwnerIsTheRunningCompositorAndTheWatchFollowsIt)
{
    ASSERT_TRUE(onX11());
    TestDisplay x;
    ASSERT_FALSE(compositorRunning(0));
    // A short interval, so that the waits below end soon.
    CompositorWatch watch(0, 20);
    EXPECT_FALSE(watch.running());
    QSignalSpy changes(&watch, &CompositorWatch::runningChanged);

    const xcb_window_t owner = x.createWindow();
    xcb_set_selection_owner(x.c, owner, x.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    x.sync();
    EXPECT_TRUE(compositorRunning(0));
    EXPECT_FALSE(compositorRunning(1)) << "another screen's selection";
    QTRY_VERIFY(watch.running());
    // Still one, although the timer may have fired many times: ticks that find no change emit
    // nothing.
    EXPECT_EQ(changes.count(), 1);
    // The temporary is asked before its timer could fire, so the answer comes from the
    // constructor's own read.
    EXPECT_TRUE(CompositorWatch(0, 1000).running()) << "a watch starts with the owner of now";

    xcb_set_selection_owner(x.c, XCB_WINDOW_NONE, x.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    x.sync();
    EXPECT_FALSE(compositorRunning(0));
    QTRY_VERIFY(!watch.running());
    EXPECT_EQ(changes.count(), 2);

    // A compositor that quits: its window goes, and the selection with it.
    xcb_set_selection_owner(x.c, owner, x.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    x.sync();
    // The watch must see this owner before it goes; if the window were destroyed between two
    // ticks, neither change would be counted and the total would stay at 2.
    QTRY_VERIFY(watch.running());
    x.destroyWindow(owner);
    x.sync();
    QTRY_VERIFY(!watch.running());
    // Taken, released, taken again, destroyed: four flips.
    EXPECT_EQ(changes.count(), 4);
}

TEST(Compositor, PicomIsSeenRunning)
{
    ASSERT_TRUE(onX11());
    const QString picom = QStandardPaths::findExecutable(QStringLiteral("picom"));
    if (picom.isEmpty())
        GTEST_SKIP() << "picom is not installed";
    CompositorWatch watch(0, 50);
    ASSERT_FALSE(watch.running());
    {
        // An empty configuration keeps any settings file out, and the xrender backend needs no
        // OpenGL.
        Program compositor(picom, {QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--config"), QStringLiteral("/dev/null")});
        ASSERT_TRUE(compositor.process.waitForStarted(10000));
        // Ends early if picom exits, like the wait for icewm.
        QTRY_VERIFY_WITH_TIMEOUT(watch.running() || compositor.process.state() != QProcess::Running, 60000);
        ASSERT_TRUE(watch.running()) << compositor.output();
    }
    // The destructor has stopped picom by now; the watch only needs its next tick to notice.
    QTRY_VERIFY(!watch.running());
}

TEST(BlurBehind, TheRegionIsStoredInDevicePixelsAndAnEmptyRegionRemovesIt)
{
    ASSERT_TRUE(onX11());
    TestDisplay x;
    QWindow window;
    window.resize(300, 200);
    setBlurBehindRegion(window, QRect(0, 0, 10, 10));
    EXPECT_EQ(window.handle(), nullptr) << "a window not yet created stays so";
    EXPECT_FALSE(blurBehindRegion(window));

    window.create();
    // At ratio 1 device pixels equal the window's own coordinates, so the region must come back
    // unchanged.
    ASSERT_DOUBLE_EQ(window.devicePixelRatio(), 1.0);
    const QRegion region = QRegion(0, 0, 50, 20) + QRegion(100, 40, 30, 30);
    setBlurBehindRegion(window, region);
    EXPECT_EQ(blurBehindRegion(window), region);
    // Read raw, so that the stored type and number order are checked independently of
    // blurBehindRegion().
    const auto stored = x.read32(xcb_window_t(window.winId()), "_KDE_NET_WM_BLUR_BEHIND_REGION");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->first, xcb_atom_t(XCB_ATOM_CARDINAL));
    // The rectangles share no rows, so QRegion keeps them as two and lists the upper one first.
    EXPECT_EQ(stored->second, (std::vector<uint32_t>{0, 0, 50, 20, 100, 40, 30, 30}));

    setBlurBehindRegion(window, QRegion());
    EXPECT_FALSE(blurBehindRegion(window));
    EXPECT_FALSE(x.read32(xcb_window_t(window.winId()), "_KDE_NET_WM_BLUR_BEHIND_REGION")) << "an empty property would blur the whole window";
}

TEST(BlurBehind, AtAFractionalScaleTheRegionIsRoundedOutward)
{
    QProcessEnvironment extra;
    // Qt reads this at startup, which is why the case needs a process of its own.
    extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    runChild("scaled", extra);
}

TEST(WindowFrameOffX11, NothingRunsAndNothingIsSet)
{
    ASSERT_TRUE(onX11());
    // On the display, a window manager and a compositor run: only a read through X would see them.
    TestDisplay x;
    startFakeManager(x, "Fake WM", true);
    xcb_set_selection_owner(x.c, x.createWindow(), x.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    x.sync();
    // Proves that the fakes are visible on this display; otherwise the child's "nothing runs"
    // would show nothing. `x` has to live until the child is done.
    ASSERT_TRUE(readWindowManagerSupport().running);
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    runChild("offscreen", extra);
}

// The cases above run in a child of their own environment.
TEST(WindowFrameChild, Case)
{
    const QByteArray name = qgetenv(childCaseVariable);
    // In an ordinary run the variable is not set, and the case has nothing to do.
    if (name.isEmpty())
        GTEST_SKIP() << "runs as a child of another test";
    if (name == "scaled") {
        ASSERT_TRUE(onX11());
        TestDisplay x;
        QWindow window;
        window.resize(100, 100);
        window.create();
        ASSERT_DOUBLE_EQ(window.devicePixelRatio(), 1.5);
        // At 1.5 some edges fall between pixels and others on them, so both kinds of rounding are
        // covered.
        setBlurBehindRegion(window, QRegion(1, 1, 3, 3) + QRegion(11, 20, 10, 5));
        ASSERT_TRUE(blurBehindRegion(window));
        const auto stored = x.read32(xcb_window_t(window.winId()), "_KDE_NET_WM_BLUR_BEHIND_REGION");
        ASSERT_TRUE(stored);
        // 1.5…6 → 1…6; 16.5…31.5 × 30…37.5 → 16…32 × 30…38.
        EXPECT_EQ(stored->second, (std::vector<uint32_t>{1, 1, 5, 5, 16, 30, 16, 8}));
    } else if (name == "offscreen") {
        // Makes sure the variable took effect; on xcb the checks below would find the parent's
        // fakes.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        const WindowManagerSupport support = readWindowManagerSupport();
        EXPECT_FALSE(support.running);
        EXPECT_FALSE(support.movesAndResizesForClients);
        EXPECT_FALSE(compositorRunning(0));
        EXPECT_FALSE(CompositorWatch(0, 20).running());
        QWindow window;
        window.create();
        // The window has been created, so it is the lack of an X11 connection that stops the
        // request here.
        setBlurBehindRegion(window, QRegion(0, 0, 10, 10));
        EXPECT_FALSE(blurBehindRegion(window));
    } else {
        // A misspelt case name fails instead of passing with nothing checked.
        FAIL() << "no child case " << name.toStdString();
    }
}
