// The main window's own title bar on the application's services: under a window manager that moves and
// resizes windows for their clients (icewm) the window is frameless and its title bar moves, maximises,
// minimises and closes it, and its edges resize it, with the real pointer (XTest) so that the window
// manager takes part; without a window manager, or under one that lacks `_NET_WM_MOVERESIZE`, the
// manager's frame stays. Over Discover's hero the bar is transparent until the page has scrolled.
#include "AppFlowSupport.h"
#include "WindowTestSupport.h"

#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "LumaveilKit/Catalog/DemoCatalog.h"
#include "Platform/WindowFrame/WindowFrame.h"
#include "Testing/QuickTest.h"
#include "Testing/TestDisplay.h"
#include "Testing/WindowManagerTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniCore/Windows/WindowChrome.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

using tovrani::wmtest::Pointer;
using tovrani::wmtest::WindowManager;

struct WindowTitleBar : appflow::AppFlow {
    WindowTitleBar() { grabFolderName = QStringLiteral("window-title-bar"); }
    QObject* chrome() const { return window->property("chrome").value<QObject*>(); }
    bool maximized() const { return window->windowStates() & Qt::WindowMaximized; }
    // A spot of the title bar's free area, on the screen.
    QPoint freeTitleArea() const { return window->mapToGlobal(QPoint(window->width() * 2 / 3, 26)); }
    QQuickItem* shownItem(const QString& name) const
    {
        QQuickItem* found = item(name);
        return QuickHarness::isShown(found) ? found : nullptr;
    }
};

} // namespace

TEST_F(WindowTitleBar, UnderAWindowManagerTheWindowDrawsItsOwnFrameThatMovesMaximisesResizesAndCloses)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launch());
    window->resize(1100, 700);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->contentItem()->size() == QSizeF(1100, 700); }, 5000));

    // No frame of the manager's: the window's own bar, with the menus and the buttons at the right.
    ASSERT_TRUE(window->flags() & Qt::FramelessWindowHint);
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    EXPECT_EQ(window->frameMargins(), QMargins());
    EXPECT_EQ(window->property("menuBar").value<QObject*>(), nullptr);
    auto* menu = window->property("mainMenu").value<QQuickItem*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->parentItem(), nullptr);
    EXPECT_EQ(menu->parentItem()->objectName(), QStringLiteral("titleBarMenuSlot"));
    QQuickItem* close = shownItem(QStringLiteral("windowButton_close"));
    QQuickItem* minimize = shownItem(QStringLiteral("windowButton_minimize"));
    QQuickItem* maximize = shownItem(QStringLiteral("windowButton_maximize"));
    ASSERT_TRUE(close && minimize && maximize);
    EXPECT_LT(centre(minimize).x(), centre(maximize).x());
    EXPECT_LT(centre(maximize).x(), centre(close).x());
    EXPECT_GT(centre(close).x(), window->width() - 60);
    // Taskbars and switchers still read the window's title.
    EXPECT_EQ(window->title(), QStringLiteral("Lumaveil"));

    // A drag of the free area moves the window with the pointer (the manager moves it).
    const QPoint before = window->position();
    Pointer pointer;
    pointer.drag(freeTitleArea(), QPoint(80, 50));
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->position().x() > before.x() + 40; }, 10000))
        << window->position().x() << "," << window->position().y();
    EXPECT_NEAR(window->position().x() - before.x(), 80, 20);
    EXPECT_NEAR(window->position().y() - before.y(), 50, 20);

    // A double-click maximises it and another one restores it.
    pointer.doubleClick(freeTitleArea());
    ASSERT_TRUE(windowtest::waitUntil([&] { return maximized(); }, 10000));
    pointer.doubleClick(freeTitleArea());
    ASSERT_TRUE(windowtest::waitUntil([&] { return !maximized(); }, 10000));

    // The bottom right corner resizes it.
    const QSize size = window->size();
    const QPoint corner = window->mapToGlobal(QPoint(window->width() - 3, window->height() - 3));
    pointer.drag(corner, QPoint(60, 40));
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->width() > size.width() + 30; }, 10000)) << window->width() << "x" << window->height();
    EXPECT_NEAR(window->height() - size.height(), 40, 15);

    // The buttons: maximise and restore, minimise, close.
    click(maximize);
    ASSERT_TRUE(windowtest::waitUntil([&] { return maximized(); }, 10000));
    click(maximize);
    ASSERT_TRUE(windowtest::waitUntil([&] { return !maximized(); }, 10000));
    click(minimize);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->windowStates() & Qt::WindowMinimized; }, 10000));
    window->showNormal();
    window->requestActivate();
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->isExposed() && window->isActive(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("discover")));

    // Tab reaches the close button, with its ring; Space closes the window.
    bool reached = false;
    for (int i = 0; i < 120 && !reached; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        reached = window->activeFocusItem() == close;
    }
    ASSERT_TRUE(reached) << "Tab never reached the close button";
    QQuickItem* ring = QuickHarness::findItem(close, QStringLiteral("focusRing"));
    EXPECT_TRUE(QuickHarness::isShown(ring));
    QSignalSpy closed(delegate->windowController(), &LumaveilWindowController::windowClosed);
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(closed.count() > 0 || closed.wait(10000));
    EXPECT_FALSE(window->isVisible());
}

// Without a window manager, or under one that does not move windows for their clients, the menu has a
// bar of its own, the window no buttons and no title in its bar: the manager's frame holds the title.
void expectManagersFrame(const WindowTitleBar& test)
{
    EXPECT_FALSE(test.window->flags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(test.chrome()->property("clientDrawn").toBool());
    EXPECT_EQ(test.window->property("menuBar").value<QObject*>(), test.window->property("mainMenu").value<QObject*>());
    EXPECT_EQ(test.shownItem(QStringLiteral("windowButton_close")), nullptr);
    EXPECT_EQ(test.shownItem(QStringLiteral("titleBarTitle")), nullptr);
    EXPECT_NE(test.shownItem(QStringLiteral("toggleSidebarButton")), nullptr);
}

TEST_F(WindowTitleBar, WithoutAWindowManagerTheWindowKeepsAFrameOfTheManagers)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    ASSERT_NO_FATAL_FAILURE(launch());
    expectManagersFrame(*this);
}

TEST_F(WindowTitleBar, UnderAWindowManagerWithoutMoveResizeTheWindowKeepsItsFrame)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    // A window manager's check window and its list of what it supports, without `_NET_WM_MOVERESIZE`.
    x11test::TestDisplay display;
    x11test::startFakeManager(display, "a manager", false);
    ASSERT_NO_FATAL_FAILURE(launch());
    expectManagersFrame(*this);
}

// Under a compositor that blurs what lies behind windows, the window is translucent where its sidebar and
// the glow show the desktop and asks for blur over itself; once the compositor quits it is opaque again.
TEST_F(WindowTitleBar, UnderACompositorThatBlursTheWindowShowsTheDesktopBehindItsSidebarAndGlow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    x11test::TestDisplay display;
    display.startFakeCompositor();
    // As the application does before it makes its first window.
    ASSERT_TRUE(tovrani::WindowChrome::translucencyAvailable());
    QQuickWindow::setDefaultAlphaBuffer(true);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(windowtest::waitUntil([&] { return chrome()->property("translucent").toBool(); }, 5000));
    EXPECT_EQ(window->color().alpha(), 0);
    EXPECT_NE(shownItem(QStringLiteral("sidebarMaterial")), nullptr);
    const auto blurred = [&] { return platform::blurBehindRegion(*window); };
    ASSERT_TRUE(windowtest::waitUntil([&] { return blurred() == QRegion(QRect(QPoint(), window->size())); }, 5000))
        << (blurred() ? blurred()->boundingRect().width() : -1) << " " << chrome()->property("blurRegions").toList().size();
    // Only the sidebar and the glow let the desktop through: the page's corners keep the page colour.
    const QImage frame = window->grabWindow();
    EXPECT_EQ(frame.pixelColor(frame.width() - 2, frame.height() - 2).alpha(), 255);
    EXPECT_LT(frame.pixelColor(4, frame.height() / 2).alpha(), 255);

    display.stopFakeCompositor();
    ASSERT_TRUE(windowtest::waitUntil([&] { return !chrome()->property("translucent").toBool(); }, 5000));
    EXPECT_EQ(window->color().alpha(), 255);
    EXPECT_EQ(shownItem(QStringLiteral("sidebarMaterial")), nullptr);
    EXPECT_FALSE(blurred().has_value());
}

namespace {

struct WindowTitleBarOverDiscover : WindowTitleBar {
    void SetUp() override
    {
        seedsDemoCatalog = true;
        WindowTitleBar::SetUp();
    }
};

} // namespace

// Over the top of Discover the bar is transparent (the hero runs under it, shaded), and takes its
// material once the page has scrolled 47 points; Settings' title comes into the bar past its large title.
TEST_F(WindowTitleBarOverDiscover, TheBarIsTransparentOverTheHeroAndTakesItsMaterialOnceThePageScrolls)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    QQuickItem* discover = waitForShown(QStringLiteral("discoverView"), 30000);
    ASSERT_NE(discover, nullptr);
    auto* scroll = discover->property("heroScrollView").value<QObject*>()->property("scrollView").value<QQuickItem*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(waitForShown(QStringLiteral("heroRow"), 60000), nullptr);
    const auto materialShown = [&] { return QuickHarness::isShown(item(QStringLiteral("titleBarMaterial"))); };
    const auto shaded = [&] { return QuickHarness::isShown(item(QStringLiteral("titleBarShade"))); };

    // At rest: no material, the shade, and the bar's items light over it.
    ASSERT_TRUE(windowtest::waitUntil([&] { return !materialShown(); }, 10000));
    EXPECT_TRUE(shaded());
    EXPECT_EQ(QQmlProperty::read(item(QStringLiteral("trailingWindowButtons")), QStringLiteral("light")).toBool(), true);
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("discover-at-rest")));
    window->resize(1280, 800);

    scroll->setProperty("contentY", 47);
    ASSERT_TRUE(windowtest::waitUntil([&] { return materialShown(); }, 5000));
    EXPECT_FALSE(shaded());
    EXPECT_EQ(QQmlProperty::read(item(QStringLiteral("trailingWindowButtons")), QStringLiteral("light")).toBool(), false);
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("discover-scrolled")));
    scroll->setProperty("contentY", 0);
    ASSERT_TRUE(windowtest::waitUntil([&] { return !materialShown(); }, 5000));

    // Settings: its title shows in the bar (and the window's) once its large title has scrolled away.
    window->resize(980, 612);
    services->router().push(BrowserRoute::settings());
    QQuickItem* settings = waitForShown(QStringLiteral("settingsPage"));
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(windowtest::waitUntil([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));
    ASSERT_TRUE(windowtest::waitUntil([&] { return materialShown(); }, 5000)) << "a page without a hero has the material";
    EXPECT_EQ(shownItem(QStringLiteral("titleBarTitle")), nullptr);
    settings->setProperty("contentY", settings->property("contentY").toReal() + 120);
    ASSERT_TRUE(windowtest::waitUntil([&] { return shownItem(QStringLiteral("titleBarTitle")) != nullptr; }, 5000));
    EXPECT_EQ(QQmlProperty::read(item(QStringLiteral("titleBarTitle")), QStringLiteral("text")).toString(), QStringLiteral("Settings"));
    EXPECT_EQ(window->title(), QStringLiteral("Settings"));
    EXPECT_NE(shownItem(QStringLiteral("navigationBackButton")), nullptr);
    // (The page is shorter than a taller window: grabbed at the narrowest size, where it scrolls.)
    for (const bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        grab(dark ? QStringLiteral("settings-scrolled-dark") : QStringLiteral("settings-scrolled-light"));
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// Browse, a lumaveil's page and the editor under the window's own bar: Browse's search field and filter
// button are in the bar, the detail page's hero runs under a transparent bar, and each page starts below it.
TEST_F(WindowTitleBarOverDiscover, BrowseTheDetailPageAndTheEditorSitUnderTheBar)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launch());
    const auto top = [](QQuickItem* it) { return it->mapToScene(QPointF(0, 0)).y(); };

    QQuickItem* card = nullptr;
    ASSERT_TRUE(windowtest::waitUntil([&] { return (card = firstShown(window->contentItem(), QStringLiteral("discoverCard_"))) != nullptr; }, 60000));
    click(card);
    ASSERT_NE(waitForShown(QStringLiteral("lumaveilDetailPage")), nullptr);
    ASSERT_TRUE(windowtest::waitUntil([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));
    ASSERT_TRUE(windowtest::waitUntil([&] { return shownItem(QStringLiteral("titleBarShade")) != nullptr; }, 10000))
        << "the hero's bar is transparent";
    EXPECT_NE(shownItem(QStringLiteral("navigationBackButton")), nullptr);
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("detail")));

    click(waitForShown(QStringLiteral("sidebarEntry_browse")));
    QQuickItem* title = waitForShown(QStringLiteral("browseTitle"));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(windowtest::waitUntil([&] { return shownItem(QStringLiteral("browseToolbarControls")) != nullptr; }, 10000));
    QQuickItem* pageItems = item(QStringLiteral("titleBarPageItems"));
    EXPECT_TRUE(pageItems->isAncestorOf(item(QStringLiteral("browseToolbarControls"))));
    EXPECT_EQ(item(QStringLiteral("browseHeaderControls"))->isVisible(), false);
    EXPECT_GE(top(title), 52);
    ASSERT_TRUE(windowtest::waitUntil([&] { return !QuickHarness::isShown(item(QStringLiteral("lumaveilDetailPage"))); }, 10000));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("browse")));

    click(waitForShown(QStringLiteral("sidebarEntry_editor")));
    QQuickItem* editor = waitForShown(QStringLiteral("editorView"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(windowtest::waitUntil([&] { return shownItem(QStringLiteral("browseToolbarControls")) == nullptr; }, 10000))
        << "Browse's items left with it";
    ASSERT_TRUE(windowtest::waitUntil([&] { return !QuickHarness::isShown(item(QStringLiteral("browseView"))); }, 10000));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("editor")));
}
