#include "WindowTestSupport.h"

#include "Lumaveil/App/Window/LumaveilWindowController.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace lumaveil;
using windowtest::AppWorld;

namespace {

QRect availableArea(QQuickWindow* window)
{
    return (window->screen() ? window->screen() : QGuiApplication::primaryScreen())->availableGeometry();
}

} // namespace

TEST(WindowFrame, FirstLaunchOpensAtTheMinimumSizeCentred)
{
    AppWorld world;
    QQuickWindow* window = world.launch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Lumaveil"));
    EXPECT_EQ(window->size(), QSize(980, 612));
    EXPECT_EQ(window->minimumSize(), QSize(980, 612));
    const QRect area = availableArea(window);
    EXPECT_EQ(window->position(), area.topLeft() + QPoint((area.width() - 980) / 2, (area.height() - 612) / 2));
}

TEST(WindowFrame, ASavedSmallFrameReopensAtItsOriginAtTheMinimumSize)
{
    AppWorld world;
    world.settings->lastWindowFrame().set(QRectF(10, 20, 700, 500));
    QQuickWindow* window = world.launch();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->geometry() == QRect(10, 20, 980, 612); })) << "window->geometry()";

    // Closing saves where the window is now; the next launch comes back there.
    window->setGeometry(QRect(40, 50, 1100, 700));
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->geometry() == QRect(40, 50, 1100, 700); })) << "window->geometry()";
    window->close();
    EXPECT_EQ(world.settings->lastWindowFrame().value(), QRectF(40, 50, 1100, 700));
    world.reopen();
    QQuickWindow* reopened = world.launch();
    ASSERT_TRUE(windowtest::waitUntil([&] { return reopened->geometry() == QRect(40, 50, 1100, 700); })) << "reopened->geometry()";
}

// A second start activates the running window: it stays where the user put it, and where it is was saved
// without the window ever hiding, so a killed session keeps it too.
TEST(WindowFrame, AShownWindowKeepsItsFrameWhenActivatedAndSavesItAsItMoves)
{
    AppWorld world;
    world.settings->lastWindowFrame().set(QRectF(300, 200, 980, 612));
    QQuickWindow* window = world.launch();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->geometry() == QRect(300, 200, 980, 612); })) << "window->geometry()";

    const QRect moved(100, 100, 1280, 800);
    window->setGeometry(moved);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->geometry() == moved; })) << "window->geometry()";
    EXPECT_TRUE(windowtest::waitUntil([&] { return world.settings->lastWindowFrame().value() == QRectF(moved); }))
        << "the frame was not saved while the window stayed shown";

    world.delegate->activate({});
    QCoreApplication::processEvents();
    EXPECT_EQ(window->geometry(), moved);
    EXPECT_TRUE(window->isVisible());

    // A minimised window comes back on activation, at the same frame.
    window->showMinimized();
    world.delegate->activate({});
    EXPECT_TRUE(windowtest::waitUntil([&] { return !(window->windowStates() & Qt::WindowMinimized); }));
    EXPECT_EQ(window->geometry(), moved);

    // A move the debounce has not saved yet is saved when the application goes.
    const QRect last(120, 90, 1100, 700);
    window->setGeometry(last);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->geometry() == last; })) << "window->geometry()";
    world.delegate.reset();
    EXPECT_EQ(world.settings->lastWindowFrame().value(), QRectF(last));
}

TEST(WindowFrame, AFrameOnAVanishedScreenOpensCentred)
{
    AppWorld world;
    world.settings->lastWindowFrame().set(QRectF(20000, 20000, 1000, 700));
    QQuickWindow* window = world.launch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(980, 612));
    EXPECT_TRUE(availableArea(window).contains(window->geometry()));

    const QList<QRectF> screens{QRectF(0, 0, 1920, 1080)};
    EXPECT_EQ(LumaveilWindowController::restorableFrame(QRectF(10, 20, 700, 500), screens), QRectF(10, 20, 980, 612));
    EXPECT_EQ(LumaveilWindowController::restorableFrame(QRectF(1920, 0, 980, 612), screens), std::nullopt);
    EXPECT_EQ(LumaveilWindowController::restorableFrame(std::nullopt, screens), std::nullopt);
}

// A saved frame comes back inside the screen it lands on, at most that screen's size; a screen smaller
// than the minimum (a 1080-pixel display at scale 2 is 960 × 540) lowers the minimum below its own size.
TEST(WindowFrame, ASavedFrameIsClampedToTheScreenItLandsOn)
{
    const QRectF wide(0, 0, 1920, 1080);
    const QRectF halved(0, 0, 960, 540);
    const QRectF right(1920, 0, 1920, 1080);
    const struct {
        const char* name;
        QRectF saved;
        QList<QRectF> screens;
        std::optional<QRectF> expected;
    } cases[] = {
        {"a corner on the screen", QRectF(1919, 1079, 980, 612), {wide}, QRectF(940, 468, 980, 612)},
        {"larger than the screen", QRectF(-50, 30, 2500, 1400), {wide}, wide},
        {"the minimum on a halved screen", QRectF(100, 50, 980, 612), {halved}, halved},
        {"device pixels of scale 2 on a halved screen", QRectF(0, 0, 1960, 1224), {halved}, halved},
        {"off the halved screen", QRectF(2680, 240, 980, 612), {halved}, std::nullopt},
        {"on the second of two", QRectF(2680, 240, 980, 612), {halved, right}, QRectF(2680, 240, 980, 612)},
        {"across two, mostly on the second", QRectF(1800, 100, 1200, 800), {halved, right}, QRectF(1920, 100, 1200, 800)},
        {"across two, mostly on the halved one", QRectF(100, 100, 1000, 612), {halved, QRectF(960, 0, 1920, 1080)}, halved},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LumaveilWindowController::restorableFrame(c.saved, c.screens), c.expected) << c.name;
    // Smaller than a small screen, so that the window can still be made smaller than it.
    EXPECT_EQ(LumaveilWindowController::minimumSizeFor(halved), QSize(720, 405));
    EXPECT_EQ(LumaveilWindowController::minimumSizeFor(QRectF(0, 0, 1280, 580)), QSize(980, 435));
    EXPECT_EQ(LumaveilWindowController::minimumSizeFor(wide), QSize(980, 612));
}

TEST(WindowFrame, ResizingStopsAtTheMinimum)
{
    EXPECT_EQ(LumaveilWindowController::windowWillResize(QSize(600, 400)), QSize(980, 612));
    EXPECT_EQ(LumaveilWindowController::windowWillResize(QSize(1200, 500)), QSize(1200, 612));
    EXPECT_EQ(LumaveilWindowController::windowWillResize(QSize(1200, 900)), QSize(1200, 900));

    AppWorld world;
    QQuickWindow* window = world.launch();
    window->resize(1200, 700);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->size() == QSize(1200, 700); })) << "window->size()";
    window->resize(500, 300);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->size() == QSize(980, 612); })) << "window->size()";
}

TEST(WindowSwipe, ABackSwipePopsOnePageAndAtTheRootOnlyLogs)
{
    AppWorld world;
    world.launch();
    LumaveilWindowController& controller = *world.delegate->windowController();
    world.router->push(BrowserRoute::library());
    world.router->push(BrowserRoute::settings());

    platform::ScopedLogCapture capture;
    controller.swipe(1.0);
    EXPECT_EQ(world.router->browserRoute().size(), 2);
    controller.swipe(-1.0);
    ASSERT_EQ(world.router->browserRoute().size(), 1);
    EXPECT_EQ(world.router->browserRoute().front().id(), QStringLiteral("library"));
    controller.swipe(-1.0);
    controller.swipe(-1.0);
    EXPECT_TRUE(world.router->browserRoute().isEmpty());
    QStringList lines;
    for (const QString& message : apptest::messagesContaining(capture, QStringLiteral("[SwipeNav]")))
        lines.append(message.mid(message.indexOf(QStringLiteral("[SwipeNav]"))));
    EXPECT_EQ(lines, QStringList({"[SwipeNav] swipe: deltaX=1.0 routeDepth=2", "[SwipeNav] swipe: deltaX=-1.0 routeDepth=2", "[SwipeNav] going back",
                         "[SwipeNav] swipe: deltaX=-1.0 routeDepth=1", "[SwipeNav] going back", "[SwipeNav] swipe: deltaX=-1.0 routeDepth=0",
                         "[SwipeNav] already at root, ignoring"}));
}

TEST(WindowTitle, FollowsThePageOnTopAndIsLumaveilWithoutOne)
{
    EXPECT_EQ(LumaveilWindowController::windowTitle(QString()), QStringLiteral("Lumaveil"));
    EXPECT_EQ(LumaveilWindowController::windowTitle(QStringLiteral("  ")), QStringLiteral("Lumaveil"));
    EXPECT_EQ(LumaveilWindowController::windowTitle(QStringLiteral("Settings")), QStringLiteral("Settings"));
    // A title of any length is cut to one a window manager takes, ending in an ellipsis; a cluster (an
    // emoji with its modifier) is never split.
    const QString long200 = QString(200, QLatin1Char('a'));
    EXPECT_EQ(LumaveilWindowController::windowTitle(long200), long200);
    EXPECT_EQ(LumaveilWindowController::windowTitle(long200 + QLatin1Char('b')), QString(199, QLatin1Char('a')) + QChar(0x2026));
    const QString thumbs = QString::fromUtf8("\U0001F44D\U0001F3FD").repeated(300);
    EXPECT_EQ(LumaveilWindowController::windowTitle(thumbs), QString::fromUtf8("\U0001F44D\U0001F3FD").repeated(199) + QChar(0x2026));

    AppWorld world;
    world.onboarding->completeOnboarding();
    QQuickWindow* window = world.launch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Lumaveil"));

    // Settings titles the window once its own large title has scrolled away.
    world.router->push(BrowserRoute::settings());
    QQuickItem* settings = nullptr;
    ASSERT_TRUE(windowtest::waitUntil([&] { return (settings = windowtest::findItem(window, QStringLiteral("settingsPage"))) != nullptr; }));
    EXPECT_EQ(window->title(), QStringLiteral("Lumaveil"));
    settings->setProperty("contentY", 120);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->title() == QStringLiteral("Settings"); })) << window->title().toStdString();
    // A title set from elsewhere gives way to the page's.
    window->setTitle(QStringLiteral("Other"));
    EXPECT_EQ(window->title(), QStringLiteral("Settings"));

    // A page without a title on top: "Lumaveil"; back on Settings: its title again.
    world.router->push(BrowserRoute::library());
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->title() == QStringLiteral("Lumaveil"); })) << window->title().toStdString();
    world.router->removeLast();
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->title() == QStringLiteral("Settings"); })) << window->title().toStdString();
    // Back at rest (under the title bar: the top margin above the content).
    settings->setProperty("contentY", -settings->property("topMargin").toReal());
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->title() == QStringLiteral("Lumaveil"); })) << window->title().toStdString();
}
