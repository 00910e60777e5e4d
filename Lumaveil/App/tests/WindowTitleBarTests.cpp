// The main window's own title bar on the application's services: under a window manager that moves and
// resizes windows for their clients (icewm) the window is frameless and its title bar moves, maximises,
// minimises and closes it, and its edges resize it, with the real pointer (XTest) so that the window
// manager takes part; without a window manager, or under one that lacks `_NET_WM_MOVERESIZE`, the
// manager's frame stays. Over Discover's hero the bar is transparent until the page has scrolled.
#include "AppFlowSupport.h"
#include "WindowTestSupport.h"

#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "LumaveilKit/Catalog/DemoCatalog.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/WindowFrame/WindowFrame.h"
#include "Testing/QuickTest.h"
#include "Testing/TestDisplay.h"
#include "Testing/WindowGrabs.h"
#include "Testing/WindowManagerTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniCore/Windows/WindowChrome.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniProduct/Notices/NoticeManager.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    static QRectF sceneRect(const QQuickItem* it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); }
    QPoint onScreen(QPointF scenePoint) const { return window->mapToGlobal(scenePoint.toPoint()); }
    QPoint onScreen(const QQuickItem* it) const { return onScreen(sceneRect(it).center()); }
    // The shown item below `root` whose objectName starts with `prefix` and that covers the scene point.
    static QQuickItem* shownAt(QQuickItem* root, const QString& prefix, QPointF point)
    {
        if (root->objectName().startsWith(prefix) && QuickHarness::isShown(root) && sceneRect(root).contains(point))
            return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = shownAt(child, prefix, point))
                return found;
        return nullptr;
    }
    QQuickItem* cardAt(const QString& prefix, QPointF point) const { return shownAt(window->contentItem(), prefix, point); }
    // The window's popups with this objectName, and whether one of them is open or any shows.
    // (A page's own popups are its children: `page` names it.)
    QList<QObject*> popups(const QString& name, const QString& page = {}) const
    {
        QObject* root = page.isEmpty() ? static_cast<QObject*>(window) : item(page);
        return root ? root->findChildren<QObject*>(name) : QList<QObject*>();
    }
    bool isOpen(const QString& name, const QString& page = {}) const
    {
        const QList<QObject*> found = popups(name, page);
        return std::any_of(found.cbegin(), found.cend(), [](QObject* popup) { return popup->property("opened").toBool(); });
    }
    bool isClosed(const QString& name, const QString& page = {}) const
    {
        const QList<QObject*> found = popups(name, page);
        return std::none_of(found.cbegin(), found.cend(), [](QObject* popup) { return popup->property("visible").toBool(); });
    }
    // The main menu's title `text` in the title bar.
    QQuickItem* menuTitle(const QString& text) const { return shownButton(item(QStringLiteral("titleBarMenuSlot")), text); }
    QObject* menu(const char* name) const { return window->property("mainMenu").value<QObject*>()->findChild<QObject*>(QLatin1String(name)); }
    // The scene rectangles of everything of the window's own in the bar: its buttons and its menu titles.
    QList<QRectF> windowsOwnBarItems() const
    {
        QList<QRectF> rects;
        for (const QQuickItem* button : tovrani::grabs::shownWindowButtons(window->contentItem()))
            rects.append(sceneRect(button));
        rects.append(sceneRect(item(QStringLiteral("titleBarMenuSlot"))));
        return rects;
    }
    bool onBasePage(const QString& id) const
    {
        return services->router().currentBaseRoute().id() == id && services->router().browserRoute().isEmpty();
    }
    // Every menu title, the sidebar toggle and the window buttons stand 3:1 or better against what lies
    // behind them (as the About window's test measures it), at 1280 × 800 and 980 × 612, light and dark.
    void expectBarItemsStandOut(const QString& state) const
    {
        struct Unforced {
            ~Unforced() { tovrani::Theme::shared()->setForcedDark(std::nullopt); }
        } unforced;
        QObject* menuBar = window->property("mainMenu").value<QObject*>();
        for (const bool dark : {false, true}) {
            tovrani::Theme::shared()->setForcedDark(dark);
            for (const QSize size : {QSize(1280, 800), QSize(980, 612)}) {
                const QString look =
                    QStringLiteral("%1-%2-%3").arg(state).arg(size.width()).arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
                SCOPED_TRACE(look.toStdString());
                window->resize(size);
                ASSERT_TRUE(windowtest::waitUntil([&] { return window->contentItem()->size() == QSizeF(size); }, 5000));
                const QImage image = grab(look);
                QList<QPair<QString, QQuickItem*>> items;
                for (int i = 0; i < menuBar->property("count").toInt(); ++i) {
                    QQuickItem* title = nullptr;
                    QMetaObject::invokeMethod(menuBar, "itemAt", Q_RETURN_ARG(QQuickItem*, title), Q_ARG(int, i));
                    ASSERT_NE(title, nullptr);
                    items.append({title->property("text").toString(), title});
                }
                items.append({QStringLiteral("the sidebar toggle"), shownItem(QStringLiteral("toggleSidebarButton"))});
                for (QQuickItem* button : tovrani::grabs::shownWindowButtons(window->contentItem()))
                    items.append({button->objectName(), button});
                for (const auto& [name, barItem] : std::as_const(items)) {
                    ASSERT_NE(barItem, nullptr) << name.toStdString();
                    EXPECT_GE(tovrani::grabs::glyphContrast(barItem, image), 3.0) << name.toStdString();
                }
            }
        }
    }
    void keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const
    {
        if (!window->isActive()) {
            window->requestActivate();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window, 5000)) << "the window is not active for the key";
        }
        QTest::keyClick(window, key, modifiers);
    }
};

} // namespace

TEST_F(WindowTitleBar, UnderAWindowManagerTheWindowDrawsItsOwnFrameThatMovesMaximisesResizesAndCloses)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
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

// Without a catalog no picture lies under the bar at the top of Discover: the bar stays transparent, with
// no shade, and its items stand out from the plain page and the sidebar.
TEST_F(WindowTitleBar, WithoutACatalogTheBarHasNoShadeAndItsItemsStandOut)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    ASSERT_NE(waitForShown(QStringLiteral("discoverEmptyState"), 60000), nullptr);
    EXPECT_EQ(shownItem(QStringLiteral("titleBarMaterial")), nullptr) << "the page rests at its top under a transparent bar";
    EXPECT_EQ(shownItem(QStringLiteral("atmosphericBackground")), nullptr) << "no picture to blend into the page: its colour alone";
    EXPECT_EQ(shownItem(QStringLiteral("titleBarShade")), nullptr);
    EXPECT_FALSE(QQmlProperty::read(item(QStringLiteral("trailingWindowButtons")), QStringLiteral("light")).toBool());
    ASSERT_NO_FATAL_FAILURE(expectBarItemsStandOut(QStringLiteral("discover-no-catalog")));
}

namespace {

struct WindowTitleBarOverDiscover : WindowTitleBar {
    void SetUp() override
    {
        seedsDemoCatalog = true;
        WindowTitleBar::SetUp();
    }
    // What a test here needs that this machine lacks; empty when it can run.
    static std::string missing()
    {
        if (!WindowManager::available())
            return "needs icewm (scripts/install-deps) and an X server";
        if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
            return "the demo media are not built";
        return {};
    }
    // The window at its minimum size on Discover, and the page's card host.
    void showDiscoverAtMinimumSize()
    {
        window->resize(980, 612);
        ASSERT_TRUE(windowtest::waitUntil([&] { return window->contentItem()->size() == QSizeF(980, 612); }, 5000));
        discover = waitForShown(QStringLiteral("discoverView"), 30000);
        ASSERT_NE(discover, nullptr);
        host = item(QStringLiteral("discoverPromotionHost"));
        ASSERT_NE(host, nullptr);
    }
    QQuickItem* discover = nullptr;
    QQuickItem* host = nullptr;
};

} // namespace

// Over the top of Discover the bar is transparent (the hero runs under it, shaded), and takes its
// material once the page has scrolled 47 points; Settings' title comes into the bar past its large title.
TEST_F(WindowTitleBarOverDiscover, TheBarIsTransparentOverTheHeroAndTakesItsMaterialOnceThePageScrolls)
{
    if (const std::string why = missing(); !why.empty())
        GTEST_SKIP() << why;
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    discover = waitForShown(QStringLiteral("discoverView"), 30000);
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
    // At the narrowest width: the shade lies over the picture only, from the sidebar's edge; what of a menu
    // title lies over it draws light, what lies over the sidebar the label colour.
    QObject* menuBar = window->property("mainMenu").value<QObject*>();
    const qreal pictureFrom = sceneRect(item(QStringLiteral("titleBarMaterial"))).left();
    EXPECT_EQ(sceneRect(item(QStringLiteral("titleBarShade"))).left(), pictureFrom);
    int overPicture = 0;
    for (int i = 0; i < menuBar->property("count").toInt(); ++i) {
        QQuickItem* title = nullptr;
        QMetaObject::invokeMethod(menuBar, "itemAt", Q_RETURN_ARG(QQuickItem*, title), Q_ARG(int, i));
        ASSERT_NE(title, nullptr);
        const std::string name = title->property("text").toString().toStdString();
        const QRectF rect = sceneRect(title);
        QQuickItem* dark = QuickHarness::findItem(title, QStringLiteral("menuTitleText"));
        QQuickItem* light = QuickHarness::findItem(title, QStringLiteral("menuTitleLightText"));
        ASSERT_TRUE(dark && light) << name;
        const QRectF darkShown = sceneRect(dark->parentItem());
        const QRectF lightShown = sceneRect(light->parentItem());
        if (darkShown.width() > 0) {
            EXPECT_LE(darkShown.right(), pictureFrom + 0.5) << name;
        }
        if (lightShown.width() > 0) {
            EXPECT_GE(lightShown.left(), pictureFrom - 0.5) << name;
        }
        if (rect.right() > pictureFrom) {
            ++overPicture;
            EXPECT_GT(lightShown.width(), 0) << name;
        }
    }
    EXPECT_GT(overPicture, 0);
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

// Only a picture gets the shade: over Discover's hero at rest and over a lumaveil's page the bar's own
// items stand out from the shaded picture and from the sidebar alike.
TEST_F(WindowTitleBarOverDiscover, OverAPictureTheBarsOwnItemsStandOutFromItAndFromTheSidebar)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    if (!QFileInfo::exists(DemoCatalog::defaultMediaFolder()))
        GTEST_SKIP() << "the demo media are not built";
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    const auto shaded = [&] { return shownItem(QStringLiteral("titleBarShade")) != nullptr; };
    const auto atRest = [&] {
        QQuickItem* discover = waitForShown(QStringLiteral("discoverView"), 30000);
        return discover && waitForShown(QStringLiteral("heroRow"), 60000) ? discover : nullptr;
    };
    const struct {
        const char* name;
        std::function<QQuickItem*()> show;
    } pictures[] = {
        {"detail",
            [&]() -> QQuickItem* {
                QQuickItem* card = nullptr;
                if (!atRest()
                    || !windowtest::waitUntil(
                        [&] { return (card = firstShown(window->contentItem(), QStringLiteral("discoverCard_"))) != nullptr; }, 60000))
                    return nullptr;
                click(card);
                return waitForShown(QStringLiteral("lumaveilDetailPage"));
            }},
        {"discover-at-rest",
            [&]() -> QQuickItem* {
                QQuickItem* back = shownItem(QStringLiteral("navigationBackButton"));
                if (!back)
                    return nullptr;
                click(back);
                return atRest();
            }},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        ASSERT_NE(picture.show(), nullptr);
        ASSERT_TRUE(windowtest::waitUntil(shaded, 10000)) << "no shade over the picture";
        ASSERT_NO_FATAL_FAILURE(expectBarItemsStandOut(QString::fromLatin1(picture.name)));
    }
}

// A menu title over the shaded picture stays light while the pointer is on it and while its menu is
// open, on a light highlight, light and dark, at 1280 × 800 and 980 × 612.
TEST_F(WindowTitleBarOverDiscover, ALitMenuTitleOverThePictureStaysLight)
{
    if (const std::string why = missing(); !why.empty())
        GTEST_SKIP() << why;
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    ASSERT_NE(waitForShown(QStringLiteral("discoverView"), 30000), nullptr);
    ASSERT_NE(waitForShown(QStringLiteral("heroRow"), 60000), nullptr);
    ASSERT_TRUE(windowtest::waitUntil([&] { return shownItem(QStringLiteral("titleBarShade")) != nullptr; }, 10000)) << "no shade at rest";
    struct Unforced {
        ~Unforced() { tovrani::Theme::shared()->setForcedDark(std::nullopt); }
    } unforced;
    Pointer pointer;
    QQuickItem* help = menuTitle(QStringLiteral("Help"));
    ASSERT_NE(help, nullptr);
    QObject* helpMenu = menu("helpMenu");
    for (const bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        for (const QSize size : {QSize(1280, 800), QSize(980, 612)}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(dark ? "dark" : "light").arg(size.width()).toStdString());
            window->resize(size);
            ASSERT_TRUE(windowtest::waitUntil([&] { return window->contentItem()->size() == QSizeF(size); }, 5000));
            const qreal pictureFrom = sceneRect(item(QStringLiteral("titleBarShade"))).left();
            ASSERT_GT(sceneRect(help).center().x(), pictureFrom) << "the Help title lies over the sidebar";
            const struct {
                const char* state;
                std::function<bool()> lit;
            } states[] = {
                {"hovered",
                    [&] {
                        pointer.move(onScreen(help));
                        return windowtest::waitUntil([&] { return help->property("hovered").toBool(); }, 10000);
                    }},
                // By keys, from the first menu (the bar takes a second opening of the menu it opened last
                // for a toggle).
                {"open",
                    [&] {
                        keyClick(Qt::Key_F10);
                        if (!windowtest::waitUntil([&] { return menu("applicationMenu")->property("opened").toBool(); }, 10000))
                            return false;
                        keyClick(Qt::Key_H, Qt::AltModifier);
                        return windowtest::waitUntil([&] { return helpMenu->property("opened").toBool(); }, 10000);
                    }},
            };
            for (const auto& state : states) {
                SCOPED_TRACE(state.state);
                ASSERT_TRUE(state.lit());
                EXPECT_GE(tovrani::grabs::glyphContrast(
                              help, grab(QStringLiteral("menu-title-%1-%2-%3")
                                             .arg(QString::fromLatin1(state.state), dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                             .arg(size.width()))),
                    3.0);
            }
            keyClick(Qt::Key_Escape);
            ASSERT_TRUE(windowtest::waitUntil([&] { return !helpMenu->property("visible").toBool(); }, 10000));
            pointer.move(window->mapToGlobal(QPoint(40, window->height() / 2)));
        }
    }
}

// Browse, a lumaveil's page and the editor under the window's own bar: Browse's search field and filter
// button are in the bar, the detail page's hero runs under a transparent bar, and each page starts below it.
TEST_F(WindowTitleBarOverDiscover, BrowseTheDetailPageAndTheEditorSitUnderTheBar)
{
    if (const std::string why = missing(); !why.empty())
        GTEST_SKIP() << why;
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

// Over a page scrolled under it, the bar keeps the pointer from the cards beneath: its free area lifts
// and opens no card, a menu title opens its menu and the menu's item does what it says, a double-click
// on the free area maximises only; on a lumaveil's page Back goes back.
namespace {

// The pointer events the window has been sent, counted before any filter of the application's sees them.
struct WindowPointerEvents : QObject {
    explicit WindowPointerEvents(QWindow* window) : watched(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~WindowPointerEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object != watched)
            return false;
        if (event->type() == QEvent::MouseMove)
            lastMove = static_cast<QMouseEvent*>(event)->scenePosition().toPoint();
        else if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        else if (event->type() == QEvent::Wheel)
            ++wheels;
        return false;
    }
    QWindow* watched;
    QPoint lastMove;
    int releases = 0;
    int wheels = 0;
};

// Lets everything the events just handled started in this turn of the event loop (a card's tap comes in
// the next one) run to its end.
bool settle()
{
    bool done = false;
    QTimer::singleShot(0, [&] { done = true; });
    return windowtest::waitUntil([&] { return done; }, 10000);
}

} // namespace

TEST_F(WindowTitleBarOverDiscover, OverCardsScrolledUnderItTheBarItsMenusAndBackKeepThePointer)
{
    if (const std::string why = missing(); !why.empty())
        GTEST_SKIP() << why;
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    ASSERT_NO_FATAL_FAILURE(showDiscoverAtMinimumSize());
    const auto lifted = [&] { return host->property("activeID").toString(); };
    const auto settled = [&] { return !host->property("effectiveIsScrolling").toBool(); };
    const QString cardPrefix = QStringLiteral("discoverCard_");
    const qreal barMiddle = 26;
    // The first shelf scrolled up until its cards lie under the bar; the card that does.
    auto* scroll = discover->property("heroScrollView").value<QObject*>()->property("scrollView").value<QQuickItem*>();
    ASSERT_NE(scroll, nullptr);
    QQuickItem* card = nullptr;
    const auto scrollShelfUnderBar = [&] {
        if (!windowtest::waitUntil([&] { return (card = firstShown(window->contentItem(), cardPrefix)) != nullptr; }, 60000))
            return false;
        scroll->setProperty("contentY", scroll->property("contentY").toReal() + sceneRect(card).top() - 6);
        return windowtest::waitUntil([&] { return sceneRect(card).top() < 10 && settled(); }, 10000);
    };
    ASSERT_TRUE(scrollShelfUnderBar());

    // A spot of the bar's free area over a card: between the bar's leading items and its trailing ones.
    QQuickItem* leading = item(QStringLiteral("titleBarLeadingItems"));
    QQuickItem* navigation = item(QStringLiteral("titleBarNavigationItems"));
    QQuickItem* trailing = item(QStringLiteral("titleBarTrailingItems"));
    const qreal freeFrom = std::max(sceneRect(leading).right(), sceneRect(navigation).right()) + 16;
    const qreal freeTo = std::min(sceneRect(trailing).left(), sceneRect(item(QStringLiteral("trailingWindowButtons"))).left()) - 16;
    const auto freeOverACard = [&] {
        std::optional<QPointF> found;
        for (qreal x = freeFrom; x < freeTo && !found; x += 8)
            if (cardAt(cardPrefix, QPointF(x, barMiddle)))
                found = QPointF(x, barMiddle);
        return found;
    };
    std::optional<QPointF> free = freeOverACard();
    ASSERT_TRUE(free.has_value()) << "no card under the bar's free area from " << freeFrom << " to " << freeTo;
    const QPointF belowBar(free->x(), sceneRect(card).bottom() - 20);
    ASSERT_NE(cardAt(cardPrefix, belowBar), nullptr);

    // The pointer on the window point as the window stands now: where the window manager has placed it
    // by the time the window hears the move (the window may still be on its way after a resize, and a
    // move off and back keeps a click before from pairing with the next press).
    Pointer pointer;
    WindowPointerEvents events(window);
    const auto pointerOn = [&](QPointF point) {
        return windowtest::waitUntil(
            [&] {
                pointer.move(onScreen(point + QPointF(24, 0)));
                pointer.move(onScreen(point));
                return events.lastMove == point.toPoint();
            },
            10000);
    };
    // A card below the bar lifts under the pointer; over the bar it does not, and a click opens nothing.
    ASSERT_TRUE(pointerOn(belowBar));
    ASSERT_TRUE(windowtest::waitUntil([&] { return !lifted().isEmpty(); }, 10000)) << "the card below the bar did not lift";
    ASSERT_TRUE(pointerOn(*free));
    EXPECT_TRUE(windowtest::waitUntil([&] { return lifted().isEmpty(); }, 10000)) << "lifted under the bar: " << lifted().toStdString();
    // A click there opens nothing once it has been handled (a card's tap would come in the next turn of
    // the event loop).
    int releases = events.releases;
    pointer.click(onScreen(*free));
    ASSERT_TRUE(windowtest::waitUntil([&] { return events.releases > releases; }, 10000)) << "the click did not arrive";
    ASSERT_TRUE(settle());
    EXPECT_TRUE(onBasePage(QStringLiteral("discover")));

    const auto pointerOnFreeSpot = [&] { return pointerOn(*free); };
    // A double-click on the free area maximises the window and opens nothing; another one restores it.
    ASSERT_TRUE(pointerOnFreeSpot());
    releases = events.releases;
    pointer.doubleClick(onScreen(*free));
    ASSERT_TRUE(windowtest::waitUntil([&] { return maximized() && events.releases >= releases + 2; }, 10000));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(onBasePage(QStringLiteral("discover")));
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->contentItem()->size() != QSizeF(980, 612); }, 10000));
    ASSERT_TRUE(pointerOnFreeSpot());
    pointer.doubleClick(onScreen(*free));
    ASSERT_TRUE(windowtest::waitUntil([&] { return !maximized() && window->contentItem()->size() == QSizeF(980, 612); }, 10000));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(onBasePage(QStringLiteral("discover")));

    // A lumaveil's page scrolled until a related card lies under Back: Back goes back.
    QQuickItem* open = nullptr;
    QPointF openAt;
    ASSERT_TRUE(windowtest::waitUntil(
        [&] {
            for (qreal y = 120; settled() && y < window->height() - 100 && !open; y += 20)
                if ((open = cardAt(cardPrefix, QPointF(free->x(), y))))
                    openAt = QPointF(free->x(), y);
            return open != nullptr;
        },
        10000))
        << "no card below the bar";
    ASSERT_TRUE(pointerOn(openAt));
    ASSERT_TRUE(windowtest::waitUntil([&] { return !lifted().isEmpty(); }, 10000));
    pointer.click(onScreen(openAt));
    QQuickItem* detail = waitForShown(QStringLiteral("lumaveilDetailPage"));
    ASSERT_NE(detail, nullptr);
    auto* detailScroll = item(QStringLiteral("lumaveilDetailScroll"))->property("scrollView").value<QQuickItem*>();
    ASSERT_NE(detailScroll, nullptr);
    // The related lumaveils at the page's end.
    QQuickItem* related = nullptr;
    ASSERT_TRUE(windowtest::waitUntil(
        [&] {
            detailScroll->setProperty("contentY", std::max(0.0, detailScroll->property("contentHeight").toReal() - detailScroll->height()));
            return (related = firstShown(detail, QStringLiteral("relatedCard_"))) != nullptr;
        },
        30000))
        << "no related lumaveils";
    QQuickItem* back = shownItem(QStringLiteral("navigationBackButton"));
    ASSERT_NE(back, nullptr);
    // Up from the end until a related card lies under Back.
    for (qreal y = detailScroll->property("contentY").toReal(); y >= 0 && !cardAt(QStringLiteral("relatedCard_"), sceneRect(back).center()); y -= 10)
        detailScroll->setProperty("contentY", y);
    // (The related lumaveils end the page: where they cannot reach up under Back, Back still goes back.)
    SCOPED_TRACE(cardAt(QStringLiteral("relatedCard_"), sceneRect(back).center()) ? "a related card under Back" : "the hero under Back");
    ASSERT_TRUE(pointerOn(sceneRect(back).center()));
    pointer.click(onScreen(back));
    ASSERT_TRUE(
        windowtest::waitUntil([&] { return onBasePage(QStringLiteral("discover")) && !shownItem(QStringLiteral("lumaveilDetailPage")); }, 10000))
        << "Back did not go back";

    // Back on Discover: the Help menu's title over a card opens the menu (by then a card's tap would have
    // opened its page).
    ASSERT_TRUE(scrollShelfUnderBar());
    QQuickItem* help = menuTitle(QStringLiteral("Help"));
    ASSERT_NE(help, nullptr);
    ASSERT_NE(cardAt(cardPrefix, sceneRect(help).center()), nullptr) << "no card under the Help title";
    ASSERT_TRUE(pointerOn(sceneRect(help).center()));
    pointer.click(onScreen(help));
    ASSERT_TRUE(windowtest::waitUntil([&] { return menu("helpMenu")->property("opened").toBool(); }, 10000)) << "Help did not open";
    EXPECT_TRUE(onBasePage(QStringLiteral("discover"))) << "a click on the bar opened a page";
    EXPECT_TRUE(lifted().isEmpty()) << lifted().toStdString();

    // The menu's item over a card: "Report a Problem" opens the Feedback page.
    QQuickItem* report = shownButton(window->contentItem(), QStringLiteral("Report a Problem"));
    ASSERT_NE(report, nullptr);
    ASSERT_NE(cardAt(cardPrefix, sceneRect(report).center()), nullptr) << "no card under the menu's item";
    ASSERT_TRUE(pointerOn(sceneRect(report).center()));
    pointer.click(onScreen(report));
    ASSERT_TRUE(windowtest::waitUntil([&] { return onBasePage(QStringLiteral("feedback")); }, 10000))
        << "the item opened " << services->router().currentBaseRoute().id().toStdString();
}

// Whatever lies over the cards at the pointer takes its events: hovering over, clicking, double-clicking
// and turning the wheel there lift no card, open no page and scroll nothing under it. A click outside an
// open menu or popover closes it and goes no further.
TEST_F(WindowTitleBarOverDiscover, WhatLiesOverTheCardsTakesThePointerFromThem)
{
    if (const std::string why = missing(); !why.empty())
        GTEST_SKIP() << why;
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    // A remote notice, as the product's host sends one, for the window's notice overlay.
    tovrani::NoticeManager* notices = appflow::installFakeNotices(
        R"({"notices":[{"id":"n","title":"New wallpapers","message":"Fresh scenes are in Discover.","persistent":false,"priority":1}]})");
    // The onboarding is the first layer: it asks for styles (whatever an earlier test saved for the
    // account).
    answersOnboarding = false;
    ASSERT_NO_FATAL_FAILURE(launch());
    services->onboardingManager().updateFlow({});
    ASSERT_TRUE(services->onboardingManager().showOnboarding());
    ASSERT_NO_FATAL_FAILURE(showDiscoverAtMinimumSize());
    auto* scroll = discover->property("heroScrollView").value<QObject*>()->property("scrollView").value<QQuickItem*>();
    ASSERT_NE(scroll, nullptr);
    const QString cardPrefix = QStringLiteral("discoverCard_");
    const auto lifted = [&] { return host->property("activeID").toString(); };
    const auto settled = [&] { return !host->property("effectiveIsScrolling").toBool(); };
    ASSERT_TRUE(windowtest::waitUntil([&] { return firstShown(window->contentItem(), cardPrefix) != nullptr; }, 60000));

    // Scrolls the page until a card lies across the scene height `y`; false when none can.
    const auto cardsAcross = [&](qreal y) {
        QQuickItem* card = firstShown(window->contentItem(), cardPrefix);
        scroll->setProperty("contentY", std::max(0.0, scroll->property("contentY").toReal() + sceneRect(card).center().y() - y));
        return windowtest::waitUntil([&] { return settled() && std::abs(sceneRect(card).center().y() - y) < 2; }, 10000);
    };
    // The first point along the scene height `y` within the item (inset by 8) that lies over a card.
    const auto overACard = [&](const QQuickItem* over, qreal y) -> std::optional<QPointF> {
        const QRectF area = sceneRect(over);
        for (qreal x = area.left() + 8; x < area.right() - 8; x += 8)
            if (QQuickItem* card = cardAt(cardPrefix, QPointF(x, y)); card && sceneRect(card).adjusted(4, 4, -4, -4).contains(QPointF(x, y)))
                return QPointF(x, y);
        return std::nullopt;
    };
    // Two points over cards away from `apart` (and from each other), below the bar and above the player bar.
    const auto twoCardsOutside = [&](const QRectF& apart) -> std::vector<QPointF> {
        std::vector<QPointF> found;
        const qreal bottom = sceneRect(item(QStringLiteral("hudBarStrip"))).top() - 8;
        for (qreal y = 80; y < bottom && found.size() < 2; y += 24)
            for (qreal x = 16; x < window->width() - 16 && found.size() < 2; x += 24)
                if (!apart.adjusted(-16, -16, 16, 16).contains(QPointF(x, y)) && cardAt(cardPrefix, QPointF(x, y))
                    && (found.empty() || QLineF(found.front(), QPointF(x, y)).length() > 60))
                    found.push_back(QPointF(x, y));
        return found;
    };

    // Where the popup lies in the window.
    const auto popupArea = [&](const QObject* popup) {
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        return content && content->parentItem() ? sceneRect(content->parentItem()) : QRectF();
    };
    WindowPointerEvents events(window);
    Pointer pointer;
    // The scroll views under the point and where they stand.
    const auto scrollsAt = [&](QPointF point) {
        std::vector<std::pair<QPointer<QQuickItem>, QPointF>> scrolls;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* it) {
            if (!QuickHarness::isShown(it))
                return;
            if (it->inherits("QQuickFlickable") && sceneRect(it).contains(point))
                scrolls.emplace_back(it, QPointF(it->property("contentX").toReal(), it->property("contentY").toReal()));
            for (QQuickItem* child : it->childItems())
                visit(child);
        };
        visit(window->contentItem());
        return scrolls;
    };
    const auto hoverLiftsNothing = [&](const std::vector<QPointF>& points) {
        for (const QPointF& point : points) {
            pointer.move(onScreen(point));
            ASSERT_TRUE(windowtest::waitUntil([&] { return events.lastMove == point.toPoint(); }, 10000)) << "the move did not arrive";
            ASSERT_TRUE(settle());
            EXPECT_TRUE(lifted().isEmpty()) << "lifted " << lifted().toStdString() << " at " << point.x() << "," << point.y();
        }
    };
    const auto wheelsScrollNothing = [&](QPointF point) {
        pointer.move(onScreen(point));
        // Up, down, left and right.
        for (const uint8_t button : {4, 5, 6, 7}) {
            const auto before = scrollsAt(point);
            const int wheels = events.wheels;
            pointer.fake(XCB_BUTTON_PRESS, button);
            pointer.fake(XCB_BUTTON_RELEASE, button);
            ASSERT_TRUE(windowtest::waitUntil([&] { return events.wheels > wheels; }, 10000)) << "the wheel did not arrive";
            ASSERT_TRUE(settle());
            for (const auto& [view, at] : before) {
                ASSERT_FALSE(view.isNull());
                EXPECT_EQ(QPointF(view->property("contentX").toReal(), view->property("contentY").toReal()), at)
                    << "button " << int(button) << " scrolled " << view->objectName().toStdString();
                EXPECT_FALSE(view->property("moving").toBool()) << "button " << int(button) << " moves " << view->objectName().toStdString();
            }
            EXPECT_TRUE(lifted().isEmpty()) << lifted().toStdString();
        }
    };
    // (Once a popup has closed, the card under the pointer is free to lift.)
    const auto clicksOpenNothing = [&](QPointF point, int clicks, bool liftsNothing) {
        // Where the window hears it.
        ASSERT_TRUE(windowtest::waitUntil(
            [&] {
                pointer.move(onScreen(point));
                return events.lastMove == point.toPoint();
            },
            10000))
            << "the move did not arrive";
        const int releases = events.releases;
        if (clicks == 2)
            pointer.doubleClick(onScreen(point));
        else
            pointer.click(onScreen(point));
        ASSERT_TRUE(windowtest::waitUntil([&] { return events.releases >= releases + clicks; }, 10000)) << "the click did not arrive";
        ASSERT_TRUE(settle());
        EXPECT_TRUE(onBasePage(QStringLiteral("discover"))) << "opened " << services->router().browserRoute().size() << " pages";
        if (liftsNothing) {
            EXPECT_TRUE(lifted().isEmpty()) << lifted().toStdString();
        }
    };

    // An alert the application puts up over the page, shown in the window as the application's own
    // dialog service shows it.
    tovrani::QuickDialogService alerts;
    std::optional<int> alertAnswer;
    const auto alertDialog = [&] { return window->findChild<QObject*>(QStringLiteral("alertDialog")); };

    struct Layer {
        const char* name;
        // Shows the layer over cards and gives the points over cards that it covers; empty when it cannot.
        std::function<std::vector<QPointF>()> show;
        std::function<void()> hide;
        // A popup: the click closes it (and a second click would be a click of its own).
        std::function<bool()> isOpen;
    };
    const std::vector<Layer> layers = {
        {"the onboarding overlay",
            [&] {
                cardsAcross(300);
                QQuickItem* card = nullptr;
                if (!windowtest::waitUntil(
                        [&] {
                            return shownItem(QStringLiteral("onboardingFlow")) && (card = shownItem(QStringLiteral("cardFrame")))
                                   && card->scale() == 1.0;
                        },
                        20000))
                    return std::vector<QPointF>{};
                return twoCardsOutside(sceneRect(card));
            },
            // Three styles chosen (those the account holds already stay chosen) and saved.
            [&] {
                for (const char* style : {"abstract", "gaming", "technology"}) {
                    QQuickItem* chip = waitForShown(QStringLiteral("styleChip_") + QLatin1String(style));
                    ASSERT_NE(chip, nullptr) << style;
                    if (!chip->property("selected").toBool())
                        click(chip);
                }
                QQuickItem* save = item(QStringLiteral("onboardingButton0"));
                ASSERT_TRUE(windowtest::waitUntil([&] { return save && save->isEnabled(); }, 10000)) << "Save stays disabled";
                click(save);
                ASSERT_TRUE(windowtest::waitUntil([&] { return item(QStringLiteral("onboardingFlow")) == nullptr; }, 10000));
            },
            nullptr},
        {"the title bar",
            [&]() -> std::vector<QPointF> {
                if (!cardsAcross(26))
                    return {};
                const qreal from = sceneRect(item(QStringLiteral("titleBarLeadingItems"))).right() + 16;
                const qreal to = sceneRect(item(QStringLiteral("trailingWindowButtons"))).left() - 16;
                std::vector<QPointF> points;
                for (qreal x = from; x < to && points.size() < 2; x += 40)
                    if (cardAt(cardPrefix, QPointF(x, 26))
                        && !shownAt(item(QStringLiteral("windowTitleBar")), QStringLiteral("titleBarTrailing"), QPointF(x, 26)))
                        points.push_back(QPointF(x, 26));
                return points;
            },
            [] {}, nullptr},
        {"the player bar",
            [&]() -> std::vector<QPointF> {
                QQuickItem* strip = item(QStringLiteral("hudBarStrip"));
                const qreal y = sceneRect(strip).top() + 6;
                if (!cardsAcross(y))
                    return {};
                const auto point = overACard(strip, y);
                return point ? std::vector<QPointF>{*point} : std::vector<QPointF>{};
            },
            [] {}, nullptr},
        {"the status overlay",
            [&] {
                cardsAcross(260);
                services->statusOverlay().show(
                    QStringLiteral("xmark.circle.fill"), std::nullopt, QStringLiteral("Favorite saved locally"), StatusStyle::error, false);
                // Once the card has grown in: the points lie outside it as it stands.
                QQuickItem* card = nullptr;
                if (!windowtest::waitUntil(
                        [&] {
                            QQuickItem* layer = item(QStringLiteral("statusCardLayer"));
                            return (card = shownItem(QStringLiteral("statusCard"))) && layer->opacity() == 1 && layer->scale() == 1;
                        },
                        10000))
                    return std::vector<QPointF>{};
                return twoCardsOutside(sceneRect(card));
            },
            [&] { services->statusOverlay().dismiss(); }, nullptr},
        {"a notice",
            [&] {
                cardsAcross(300);
                tovrani::waitFor(notices->fetchAndShowNotice(QStringLiteral("lumaveil"), std::nullopt));
                QQuickItem* card = nullptr;
                if (!windowtest::waitUntil(
                        [&] {
                            return shownItem(QStringLiteral("noticeView")) && (card = shownItem(QStringLiteral("cardFrame"))) && card->scale() == 1.0;
                        },
                        10000))
                    return std::vector<QPointF>{};
                return twoCardsOutside(sceneRect(card));
            },
            [&] {
                notices->dismissCurrentNotice();
                ASSERT_TRUE(windowtest::waitUntil([&] { return !shownItem(QStringLiteral("noticeView")); }, 10000));
            },
            nullptr},
        {"an alert",
            [&] {
                cardsAcross(300);
                tovrani::Alert alert;
                alert.messageText = QStringLiteral("Download Failed");
                alert.informativeText = QStringLiteral("The lumaveil could not be downloaded.");
                tovrani::spawn([](tovrani::DialogService* service, tovrani::Alert alert, std::optional<int>* answer) -> tovrani::Task<> {
                    *answer = co_await service->runAlert(std::move(alert));
                }(&alerts, alert, &alertAnswer));
                QObject* dialog = nullptr;
                if (!windowtest::waitUntil([&] { return (dialog = alertDialog()) && dialog->property("opened").toBool(); }, 10000))
                    return std::vector<QPointF>{};
                return twoCardsOutside(popupArea(dialog));
            },
            [&] {
                QQuickItem* ok = shownItem(QStringLiteral("alertButton0"));
                ASSERT_NE(ok, nullptr);
                pointer.click(onScreen(ok));
                ASSERT_TRUE(windowtest::waitUntil([&] { return alertAnswer.has_value(); }, 10000)) << "the alert stayed";
                ASSERT_TRUE(windowtest::waitUntil([&] { return !alertDialog(); }, 10000));
            },
            nullptr},
        {"the Help menu",
            [&] {
                cardsAcross(200);
                QObject* help = menu("helpMenu");
                pointer.click(onScreen(menuTitle(QStringLiteral("Help"))));
                if (!windowtest::waitUntil([&] { return help->property("opened").toBool(); }, 10000))
                    return std::vector<QPointF>{};
                return twoCardsOutside(popupArea(help));
            },
            [] {}, [&] { return menu("helpMenu")->property("opened").toBool(); }},
        {"the display mode popover",
            [&] {
                cardsAcross(300);
                pointer.click(onScreen(item(QStringLiteral("displayModeButton"))));
                QObject* panel = nullptr;
                if (!windowtest::waitUntil(
                        [&] {
                            return (panel = window->findChild<QObject*>(QStringLiteral("displayModePanel"))) && panel->property("opened").toBool();
                        },
                        10000))
                    return std::vector<QPointF>{};
                return twoCardsOutside(popupArea(panel));
            },
            [] {}, [&] { return isOpen(QStringLiteral("displayModePanel")); }},
    };

    for (const Layer& layer : layers) {
        SCOPED_TRACE(layer.name);
        // Nothing lifted to begin with: the pointer rests on the sidebar.
        pointer.move(window->mapToGlobal(QPoint(40, window->height() / 2)));
        ASSERT_TRUE(windowtest::waitUntil([&] { return lifted().isEmpty(); }, 10000));
        const std::vector<QPointF> points = layer.show();
        ASSERT_FALSE(points.empty()) << "no card under " << layer.name;
        ASSERT_NO_FATAL_FAILURE(hoverLiftsNothing(points));
        ASSERT_NO_FATAL_FAILURE(wheelsScrollNothing(points.front()));
        if (layer.isOpen) {
            ASSERT_TRUE(layer.isOpen()) << "the wheel closed it";
            ASSERT_NO_FATAL_FAILURE(clicksOpenNothing(points.back(), 1, false));
            EXPECT_TRUE(windowtest::waitUntil([&] { return !layer.isOpen(); }, 10000)) << "the click did not close it";
        } else {
            ASSERT_NO_FATAL_FAILURE(clicksOpenNothing(points.back(), 1, true));
            // (On the title bar a double-click maximises the window.)
            if (std::string(layer.name) != "the title bar") {
                ASSERT_NO_FATAL_FAILURE(clicksOpenNothing(points.front(), 2, true));
            }
        }
        ASSERT_NO_FATAL_FAILURE(layer.hide());
    }
}

// Over a playlist's rows, what is drawn on top takes the pointer with every button, and a command that
// opens a page waits while a card covers the page, at 980 × 612: a right or a middle press on the bar's
// free area or on Back over rows scrolled under it opens no row's menu and removes nothing; a click on
// the display popover's "All Displays" row selects no row under it; the publish form scrolls by the
// wheel and brings the field Tab reaches into view; Ctrl+N and File ▸ Create New Lumaveil wait under the
// status card.
TEST_F(WindowTitleBar, OverAPlaylistWhatIsOnTopTakesEveryPressAndACardHoldsTheCommands)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    window->resize(980, 612);
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->contentItem()->size() == QSizeF(980, 612); }, 5000));
    // (The rows have no thumbnails.)
    qmlWarnings.expect(QRegularExpression(QStringLiteral("Cannot read image .*/Thumbnails/ROW-")));
    std::vector<Lumaveil> rows;
    for (int i = 0; i < 11; ++i)
        rows.push_back(addLibraryVideo(QStringLiteral("ROW-%1").arg(i), QStringLiteral("Row %1").arg(i), i));
    PlaylistManager& playlists = services->playlistManager();
    playlists.create(QStringLiteral("Road Trip"));
    ASSERT_FALSE(playlists.playlists()->empty());
    const Playlist trip = playlists.playlists()->back();
    for (Lumaveil& row : rows)
        playlists.addItem(services->library().makePlaylistItem(row), trip);
    const auto itemCount = [&] {
        for (const Playlist& p : playlists.allPlaylists().value())
            if (p.id == trip.id)
                return int(p.items.size());
        return -1;
    };
    ASSERT_EQ(itemCount(), 11);
    services->router().push(BrowserRoute::playlistDetail(trip.id));
    ASSERT_NE(waitForShown(QStringLiteral("playlistDetailPage")), nullptr);
    ASSERT_TRUE(windowtest::waitUntil([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));
    auto* list = qobject_cast<QQuickItem*>(item(QStringLiteral("playlistItems")));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(windowtest::waitUntil([&] { return list->property("count").toInt() == 11; }, 10000));

    const auto cellAt = [&](QPointF point) { return cardAt(QStringLiteral("playlistItemCell"), point); };
    const auto selectedRows = [&] {
        QList<int> selected;
        for (int i = 0; i < 11; ++i) {
            QQuickItem* cell = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, i));
            if (cell && cell->property("isSelected").toBool())
                selected << i;
        }
        return selected;
    };
    const auto rowMenuOpen = [&] { return isOpen(QStringLiteral("playlistMenu"), QStringLiteral("playlistDetailPage")); };
    WindowPointerEvents events(window);
    Pointer pointer;
    // A press and release of the button (1 left, 2 middle, 3 right) at the window point, once both have
    // arrived and what they started in this turn has run.
    const auto pressAt = [&](QPointF point, uint8_t button) {
        ASSERT_TRUE(windowtest::waitUntil(
            [&] {
                pointer.move(onScreen(point + QPointF(12, 0)));
                pointer.move(onScreen(point));
                return events.lastMove == point.toPoint();
            },
            10000))
            << "the move did not arrive";
        const int releases = events.releases;
        pointer.fake(XCB_BUTTON_PRESS, button);
        pointer.fake(XCB_BUTTON_RELEASE, button);
        ASSERT_TRUE(windowtest::waitUntil([&] { return events.releases > releases; }, 10000)) << "the release did not arrive";
        ASSERT_TRUE(settle());
    };
    // Scrolls the rows until one lies under the scene point (the list lays out as it goes); false when
    // none does.
    const auto rowUnder = [&](QPointF point) {
        qreal y = 0;
        return windowtest::waitUntil(
            [&] {
                if (cellAt(point))
                    return true;
                y = y > list->property("contentHeight").toReal() ? 0 : y + 10;
                list->setProperty("contentY", y);
                return false;
            },
            10000);
    };
    // Nothing under the bar hears a press there, of any button.
    const auto barKeepsEveryPress = [&](QPointF point) {
        ASSERT_TRUE(rowUnder(point)) << "no row under " << point.x() << "," << point.y();
        const QList<int> selected = selectedRows();
        for (const uint8_t button : {3, 2}) {
            SCOPED_TRACE(button == 3 ? "right" : "middle");
            ASSERT_NO_FATAL_FAILURE(pressAt(point, button));
            EXPECT_FALSE(rowMenuOpen()) << "the hidden row's menu opened";
            EXPECT_EQ(selectedRows(), selected);
            EXPECT_EQ(itemCount(), 11);
            if (rowMenuOpen()) {
                keyClick(Qt::Key_Escape);
                ASSERT_TRUE(windowtest::waitUntil([&] { return !rowMenuOpen(); }, 10000));
            }
        }
    };
    // Whether `target` shows whole inside the scroll view's frame.
    const auto inView = [&](QQuickItem* target, QQuickItem* scroll) {
        return QuickHarness::isShown(target) && sceneRect(scroll).adjusted(-0.5, -0.5, 0.5, 0.5).contains(sceneRect(target));
    };

    struct Layer {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Layer> layers = {
        {"the bar's free area",
            [&] {
                const qreal from = std::max(sceneRect(item(QStringLiteral("titleBarNavigationItems"))).right(),
                                       sceneRect(item(QStringLiteral("titleBarMenuSlot"))).right())
                                   + 24;
                const qreal to = std::min(sceneRect(item(QStringLiteral("titleBarTrailingItems"))).left(),
                                     sceneRect(item(QStringLiteral("trailingWindowButtons"))).left())
                                 - 24;
                ASSERT_LT(from, to) << "no free area in the bar";
                barKeepsEveryPress(QPointF((from + to) / 2, 26));
            }},
        {"Back",
            [&] {
                QQuickItem* back = shownItem(QStringLiteral("navigationBackButton"));
                ASSERT_NE(back, nullptr);
                barKeepsEveryPress(sceneRect(back).center());
            }},
        {"the display popover's All Displays row",
            [&] {
                click(item(QStringLiteral("displayModeButton")));
                QObject* panel = nullptr;
                ASSERT_TRUE(windowtest::waitUntil(
                    [&] { return (panel = window->findChild<QObject*>(QStringLiteral("displayModePanel"))) && panel->property("opened").toBool(); },
                    10000))
                    << "the popover did not open";
                QQuickItem* allDisplays = nullptr;
                if (!windowtest::waitUntil([&] { return (allDisplays = shownItem(QStringLiteral("allDisplaysRow"))) != nullptr; }, 2000)) {
                    click(shownItem(QStringLiteral("mirroredPlaybackRow")));
                    ASSERT_TRUE(windowtest::waitUntil([&] { return (allDisplays = shownItem(QStringLiteral("allDisplaysRow"))) != nullptr; }, 10000))
                        << "no All Displays row";
                }
                const QPointF at(sceneRect(allDisplays).left() + 60, sceneRect(allDisplays).center().y());
                ASSERT_TRUE(rowUnder(at)) << "no row under the popover's row";
                const QList<int> selected = selectedRows();
                const bool expanded = allDisplays->property("isExpanded").toBool();
                ASSERT_NO_FATAL_FAILURE(pressAt(at, 1));
                EXPECT_TRUE(windowtest::waitUntil([&] { return allDisplays->property("isExpanded").toBool() != expanded; }, 10000))
                    << "the row did not take the click";
                EXPECT_EQ(selectedRows(), selected) << "the click selected the row under the popover";
                keyClick(Qt::Key_Escape);
                ASSERT_TRUE(windowtest::waitUntil([&] { return !panel->property("visible").toBool(); }, 10000));
            }},
        {"the publish form",
            [&] {
                services->router().setPublishLumaveil(rows.front());
                QQuickItem* tags = waitForShown(QStringLiteral("communityTagsField"));
                ASSERT_NE(tags, nullptr) << "the publish form did not open";
                auto* form = item(QStringLiteral("publishLumaveilScroll"));
                auto* scroll = form->property("contentItem").value<QQuickItem*>();
                ASSERT_NE(scroll, nullptr);
                // The wheel over the form scrolls it.
                ASSERT_TRUE(windowtest::waitUntil([&] { return scroll->property("contentHeight").toReal() > scroll->height(); }, 10000))
                    << "the form fits at this size";
                const QPointF over = sceneRect(item(QStringLiteral("publishLumaveilPreview"))).center();
                ASSERT_TRUE(windowtest::waitUntil(
                    [&] {
                        pointer.move(onScreen(over));
                        return events.lastMove == over.toPoint();
                    },
                    10000));
                const int wheels = events.wheels;
                pointer.fake(XCB_BUTTON_PRESS, 5);
                pointer.fake(XCB_BUTTON_RELEASE, 5);
                ASSERT_TRUE(windowtest::waitUntil([&] { return events.wheels > wheels; }, 10000)) << "the wheel did not arrive";
                EXPECT_TRUE(windowtest::waitUntil([&] { return scroll->property("contentY").toReal() > 0; }, 10000)) << "the wheel scrolled nothing";
                // From Tags at the form's top, Tab reaches the description below the fold and shows it.
                scroll->setProperty("contentY", 0);
                click(tags);
                ASSERT_TRUE(windowtest::waitUntil([&] { return tags->hasActiveFocus(); }, 10000));
                QQuickItem* description = item(QStringLiteral("communityDescriptionField"));
                ASSERT_FALSE(inView(description, scroll)) << "the description shows without scrolling";
                keyClick(Qt::Key_Tab);
                ASSERT_TRUE(windowtest::waitUntil([&] { return description->hasActiveFocus(); }, 10000)) << focusedName().toStdString();
                EXPECT_TRUE(windowtest::waitUntil([&] { return inView(description, scroll); }, 10000)) << "the description stays below the fold";
                services->router().setPublishLumaveil(std::nullopt);
                ASSERT_TRUE(windowtest::waitUntil([&] { return item(QStringLiteral("communityTagsField")) == nullptr; }, 10000));
            }},
        {"a shortcut under the status card",
            [&] {
                services->statusOverlay().show(
                    QStringLiteral("xmark.circle.fill"), std::nullopt, QStringLiteral("Favorite saved locally"), StatusStyle::error, false);
                QQuickItem* card = nullptr;
                ASSERT_TRUE(windowtest::waitUntil([&] { return (card = shownItem(QStringLiteral("statusCard"))) && card->opacity() > 0; }, 10000));
                ASSERT_TRUE(windowtest::waitUntil([&] { return services->router().currentBaseRoute() != BrowserRoute::editor(); }, 10000));
                const BrowserRoute base = services->router().currentBaseRoute();
                keyClick(Qt::Key_N, Qt::ControlModifier);
                ASSERT_TRUE(settle());
                EXPECT_EQ(services->router().currentBaseRoute(), base) << "Ctrl+N opened a page under the card";
                QObject* create = menu("createNewLumaveilItem");
                ASSERT_NE(create, nullptr);
                EXPECT_FALSE(create->property("enabled").toBool()) << "File ▸ Create New Lumaveil is offered under the card";
                services->statusOverlay().dismiss();
                ASSERT_TRUE(windowtest::waitUntil([&] { return create->property("enabled").toBool(); }, 10000));
                keyClick(Qt::Key_N, Qt::ControlModifier);
                EXPECT_TRUE(windowtest::waitUntil([&] { return services->router().currentBaseRoute() == BrowserRoute::editor(); }, 10000))
                    << "Ctrl+N opened nothing once the card had gone";
            }},
    };
    for (const Layer& layer : layers) {
        SCOPED_TRACE(layer.name);
        ASSERT_NO_FATAL_FAILURE(layer.check());
    }
}

// Every page with items in the bar, at 980 × 612 and maximised: each item lies in the bar clear of the
// window's buttons and menus, and a click on it opens what it names.
TEST_F(WindowTitleBar, APagesItemsInTheBarLieClearOfTheWindowsOwnAndOpenWhatTheyName)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    services->playlistManager().create(QStringLiteral("Road Trip"));
    ASSERT_FALSE(services->playlistManager().playlists()->empty());
    const QUuid playlist = services->playlistManager().playlists()->back().id;

    const auto sheet = [&] { return QQmlProperty::read(item(QStringLiteral("playlistDetailPage")), QStringLiteral("openSheet")).value<QObject*>(); };
    Pointer pointer;
    struct BarItem {
        const char* name;
        std::function<bool()> opened;
        std::function<void()> close;
        std::function<bool()> closed;
    };
    struct PageCase {
        const char* name;
        std::function<void()> show;
        const char* page;
        std::vector<BarItem> items;
    };
    const std::vector<PageCase> pages{
        {"Browse", [&] { services->router().push(BrowserRoute::browse()); }, "browseView",
            {{"browseSearchField", [&] { return item(QStringLiteral("browseSearchField"))->hasActiveFocus(); }, [] {}, [] { return true; }},
                {"browseFilterButton", [&] { return isOpen(QStringLiteral("filterPopover")); }, [&] { keyClick(Qt::Key_Escape); },
                    [&] { return isClosed(QStringLiteral("filterPopover")); }}}},
        {"a playlist", [&] { services->router().push(BrowserRoute::playlistDetail(playlist)); }, "playlistDetailPage",
            {{"editPlaylistButton", [&] { return sheet() && sheet()->property("opened").toBool(); },
                 [&] { QMetaObject::invokeMethod(sheet(), "close"); }, [&] { return sheet() == nullptr; }},
                {"playlistMoreButton", [&] { return isOpen(QStringLiteral("playlistMenu"), QStringLiteral("playlistDetailPage")); },
                    [&] { keyClick(Qt::Key_Escape); },
                    [&] { return isClosed(QStringLiteral("playlistMenu"), QStringLiteral("playlistDetailPage")); }}}},
    };
    for (const bool maximise : {false, true}) {
        if (maximise) {
            window->showMaximized();
            ASSERT_TRUE(windowtest::waitUntil([&] { return maximized() && window->contentItem()->size() == QSizeF(window->size()); }, 10000));
        } else {
            window->resize(980, 612);
            ASSERT_TRUE(windowtest::waitUntil([&] { return window->contentItem()->size() == QSizeF(980, 612); }, 5000));
        }
        for (const PageCase& page : pages) {
            SCOPED_TRACE(std::string(page.name) + (maximise ? " maximised" : " at 980 × 612"));
            page.show();
            ASSERT_NE(waitForShown(QString::fromLatin1(page.page)), nullptr);
            QQuickItem* pageItems = item(QStringLiteral("titleBarPageItems"));
            for (const BarItem& barItem : page.items) {
                SCOPED_TRACE(barItem.name);
                QQuickItem* shown = waitForShown(QString::fromLatin1(barItem.name), 10000);
                ASSERT_NE(shown, nullptr) << "not shown";
                EXPECT_TRUE(pageItems->isAncestorOf(shown)) << "not among the bar's page items";
                const QRectF rect = sceneRect(shown);
                EXPECT_GE(rect.top(), 0);
                EXPECT_LE(rect.bottom(), window->property("topSafeArea").toReal());
                for (const QRectF& own : windowsOwnBarItems())
                    EXPECT_FALSE(rect.intersects(own)) << rect.x() << "+" << rect.width() << " meets " << own.x() << "+" << own.width();
                pointer.move(onScreen(shown));
                pointer.click(onScreen(shown));
                ASSERT_TRUE(windowtest::waitUntil(barItem.opened, 10000))
                    << "opened nothing; the focus on "
                    << (window->activeFocusItem() ? window->activeFocusItem()->objectName().toStdString() : "none");
                barItem.close();
                ASSERT_TRUE(windowtest::waitUntil(barItem.closed, 10000)) << "did not close";
            }
            EXPECT_TRUE(window->isVisible());
        }
    }
    window->showNormal();
    ASSERT_TRUE(windowtest::waitUntil([&] { return !maximized(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("playlist")));
}

// The View menu holds the window's command on every page: by keys, F10 and Right three times open it
// on "Hide Sidebar", which Return chooses; the next time it offers "Show Sidebar".
TEST_F(WindowTitleBar, TheViewMenuShowsAndHidesTheSidebarOnEveryPage)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    QObject* view = menu("viewMenu");
    ASSERT_NE(view, nullptr);
    const auto current = [&] {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(view, "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, view->property("currentIndex").toInt()));
        return row;
    };
    const auto sidebarShown = [&] { return QuickHarness::isShown(item(QStringLiteral("sidebarColumn"))); };
    for (const char* page : {"discover", "browse", "editor", "feedback"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(sidebarShown());
        click(waitForShown(QStringLiteral("sidebarEntry_") + QLatin1String(page)));
        ASSERT_TRUE(windowtest::waitUntil([&] { return services->router().currentBaseRoute().id() == QLatin1String(page); }, 10000));
        for (const char* choice : {"Hide Sidebar", "Show Sidebar"}) {
            keyClick(Qt::Key_F10);
            ASSERT_TRUE(windowtest::waitUntil([&] { return menu("applicationMenu")->property("opened").toBool(); }, 5000));
            for (const char* next : {"fileMenu", "editMenu", "viewMenu"}) {
                keyClick(Qt::Key_Right);
                ASSERT_TRUE(windowtest::waitUntil([&] { return menu(next)->property("opened").toBool(); }, 5000)) << next << " did not open";
            }
            ASSERT_TRUE(windowtest::waitUntil([&] { return current() != nullptr; }, 5000)) << "nothing highlighted in View";
            EXPECT_EQ(current()->property("text").toString(), QString::fromLatin1(choice));
            EXPECT_TRUE(current()->isEnabled());
            keyClick(Qt::Key_Return);
            ASSERT_TRUE(windowtest::waitUntil([&] { return !view->property("visible").toBool(); }, 5000));
            EXPECT_TRUE(windowtest::waitUntil([&] { return sidebarShown() == (QLatin1String(choice) == QLatin1String("Show Sidebar")); }, 5000));
        }
    }
}

// The "Submit Feedback" form lies below the bar, at 980 × 612 and maximised, its title clear of it.
TEST_F(WindowTitleBar, TheFeedbackFormLiesBelowTheBar)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(chrome()->property("clientDrawn").toBool());
    click(waitForShown(QStringLiteral("sidebarEntry_feedback")));
    ASSERT_NE(waitForShown(QStringLiteral("feedbackView"), 30000), nullptr);
    for (const bool maximise : {false, true}) {
        SCOPED_TRACE(maximise ? "maximised" : "at 980 × 612");
        if (maximise) {
            window->showMaximized();
            ASSERT_TRUE(windowtest::waitUntil([&] { return maximized() && window->contentItem()->size() == QSizeF(window->size()); }, 10000));
        } else {
            window->resize(980, 612);
            ASSERT_TRUE(windowtest::waitUntil([&] { return window->contentItem()->size() == QSizeF(980, 612); }, 5000));
        }
        // (Without a feedback service the Submit button is disabled: the board opens the form as it would.)
        QMetaObject::invokeMethod(item(QStringLiteral("feedbackView"))->property("board").value<QObject*>(), "openCreate");
        QQuickItem* form = waitForShown(QStringLiteral("createFeedback"), 10000);
        ASSERT_NE(form, nullptr);
        QQuickItem* card = item(QStringLiteral("feedbackOverlayCard"));
        ASSERT_TRUE(windowtest::waitUntil([&] { return item(QStringLiteral("feedbackOverlay"))->opacity() == 1; }, 5000));
        const qreal bar = window->property("topSafeArea").toReal();
        EXPECT_GE(sceneRect(card).top(), bar) << sceneRect(card).top();
        EXPECT_LE(sceneRect(card).bottom(), window->height() - 54) << "under the player bar";
        ASSERT_NO_FATAL_FAILURE(grab(maximise ? QStringLiteral("feedback-form-maximised") : QStringLiteral("feedback-form-980")));
        keyClick(Qt::Key_Escape);
        ASSERT_TRUE(windowtest::waitUntil([&] { return !QuickHarness::isShown(item(QStringLiteral("createFeedback"))); }, 5000));
    }
}
