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
    EXPECT_EQ(window->geometry().center(), QRect(availableArea(window).center() - QPoint(490, 306), QSize(980, 612)).center());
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
    EXPECT_EQ(LumaveilWindowController::restorableFrame(QRectF(1919, 1079, 980, 612), screens), QRectF(1919, 1079, 980, 612));
    EXPECT_EQ(LumaveilWindowController::restorableFrame(QRectF(1920, 0, 980, 612), screens), std::nullopt);
    EXPECT_EQ(LumaveilWindowController::restorableFrame(std::nullopt, screens), std::nullopt);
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
    settings->setProperty("contentY", 0);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->title() == QStringLiteral("Lumaveil"); })) << window->title().toStdString();
}
