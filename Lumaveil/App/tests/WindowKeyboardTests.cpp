// The main window from the keyboard and the desktop's back controls, on the application's own services:
// Tab between the window's regions and the arrows inside them, the focus ring, the back button of a
// pushed page with Alt+Left and the mouse's back button, alerts answered with Enter and Escape, a whole
// walk from a fresh window to a playing wallpaper and into the editor with keys only, and a catalog
// title of any length in the window's title.
#include "AppFlowSupport.h"

#include "Lumaveil/App/Browse/BrowsePageModel.h"
#include "Lumaveil/App/Launch/AppAlerts.h"
#include "Lumaveil/App/Library/LibraryPageModel.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Root/AppNavigationModel.h"
#include "Lumaveil/App/Root/AppShell.h"
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "LumaveilEditor/LumaveilEditor.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Testing/QuickTest.h"
#include "Testing/WindowManagerTest.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniFoundation/Codable.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniProduct/Notices/NoticeManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <functional>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

QString configurationText(const PlayerConfiguration& configuration)
{
    tovrani::JSON json = configuration;
    return QString::fromStdString(json.dump());
}

struct WindowKeyboard : appflow::AppFlow {
    WindowKeyboard() { grabFolderName = QStringLiteral("window-keyboard"); }

    // Presses Tab (or Shift+Tab) until the focused item answers `reached`, at most `limit` times.
    bool tabUntil(const std::function<bool(QQuickItem*)>& reached, int limit = 80, bool backwards = false) const
    {
        QStringList visited;
        for (int i = 0; i < limit; ++i) {
            if (focused() && reached(focused()))
                return true;
            key(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::processEvents();
            visited.append(focused() ? QString::fromLatin1(focused()->metaObject()->className()) + QLatin1Char(':') + focused()->objectName()
                                     : QStringLiteral("(none)"));
        }
        if (focused() && reached(focused()))
            return true;
        // What the keyboard went through instead, for the failure's message.
        ADD_FAILURE() << "Tab went through: " << visited.mid(0, 30).join(QStringLiteral(", ")).toStdString();
        return false;
    }
    bool tabTo(const QString& name, int limit = 80) const
    {
        return tabUntil([&](QQuickItem* item) { return item->objectName() == name; }, limit);
    }
    static bool named(QQuickItem* item, const QString& prefix) { return item->objectName().startsWith(prefix); }

    // The focus ring drawn for the focused item: its own, or the one a list draws on its current row.
    bool ringShown(QQuickItem* root) const
    {
        if (!root)
            return false;
        if (root->objectName().startsWith(QLatin1String("focusRing")) || root->objectName().endsWith(QLatin1String("FocusRing")))
            if (QuickHarness::isShown(root))
                return true;
        for (QQuickItem* child : root->childItems())
            if (ringShown(child))
                return true;
        return false;
    }

    Router& router() const { return services->router(); }

    // Pushes Settings and waits until the page it covers has gone, so Tab walks Settings alone; its
    // tag-blocking switch, or null when either did not come.
    QQuickItem* pushSettingsAlone()
    {
        settingsBase = router().currentBaseRoute().id();
        router().push(BrowserRoute::settings());
        QQuickItem* tagSwitch = waitForShown(QStringLiteral("tagBlockingSwitch"));
        if (!tagSwitch || !QTest::qWaitFor([&] { return !QuickHarness::isShown(item(router().currentBaseRoute().id())); }, 10000))
            return nullptr;
        return tagSwitch;
    }
    // Settings is still the one page pushed on the base page it was pushed on.
    bool stillOnSettings() const
    {
        return router().currentBaseRoute().id() == settingsBase && router().browserRoute().size() == 1
               && router().browserRoute().last() == BrowserRoute::settings();
    }
    QString settingsBase;

    // Opens a base page from the sidebar with the keys: Tab to the sidebar, the arrows to its row, Enter.
    void openFromSidebar(const QString& id)
    {
        ASSERT_TRUE(tabUntil([](QQuickItem* item) { return named(item, QStringLiteral("sidebarEntry_")); })) << focusedName().toStdString();
        const QString row = QStringLiteral("sidebarEntry_") + id;
        for (int i = 0; i < 12 && focusedName() != row; ++i)
            key(Qt::Key_Down);
        for (int i = 0; i < 12 && focusedName() != row; ++i)
            key(Qt::Key_Up);
        ASSERT_EQ(focusedName(), row);
        key(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return router().currentBaseRoute().id() == id; }, 10000)) << router().currentBaseRoute().id().toStdString();
    }

    // Stored lumaveils made here (no catalog record), newest last.
    std::vector<Lumaveil> addLibraryItems(int count) const
    {
        std::vector<Lumaveil> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back(addLibraryVideo(QStringLiteral("KEYS-%1").arg(i), QStringLiteral("Keyboard %1").arg(i), i));
        }
        return rows;
    }

    // Whether `item` belongs to the page on top: the page itself, or its back button and items in the
    // title bar.
    bool inPage(QQuickItem* item) const
    {
        const QList<QQuickItem*> areas{this->item(QStringLiteral("contentView")), this->item(QStringLiteral("titleBarNavigationItems")),
            this->item(QStringLiteral("titleBarPageItems"))};
        for (QQuickItem* it = item; it; it = it->parentItem())
            if (areas.contains(it))
                return true;
        return false;
    }
};

TEST_F(WindowKeyboard, TabReachesTheSidebarWhoseArrowsMoveAndEnterOpensAPageWithAVisibleRing)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NE(waitForShown(QStringLiteral("sidebarEntry_library")), nullptr);
    const QString base = router().currentBaseRoute().id();

    // One Tab stop for the whole sidebar: the selected page's row.
    ASSERT_TRUE(tabUntil([](QQuickItem* item) { return named(item, QStringLiteral("sidebarEntry_")); })) << focusedName().toStdString();
    EXPECT_EQ(focusedName(), QStringLiteral("sidebarEntry_") + base);
    EXPECT_TRUE(ringShown(focused()));

    // Down walks the rows in order; Enter opens the row's page.
    const QString first = focusedName();
    key(Qt::Key_Down);
    ASSERT_TRUE(named(focused(), QStringLiteral("sidebarEntry_"))) << focusedName().toStdString();
    EXPECT_NE(focusedName(), first);
    key(Qt::Key_Up);
    EXPECT_EQ(focusedName(), first);
    key(Qt::Key_Down);
    const QString target = focusedName().mid(QStringLiteral("sidebarEntry_").size());
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().currentBaseRoute().id() == target; }, 10000)) << router().currentBaseRoute().id().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(base)); }, 10000)) << "the stack's change did not end";

    // Tab goes on into the chosen page, and comes back to the row the arrows were on.
    const QString row = focusedName();
    key(Qt::Key_Tab);
    EXPECT_TRUE(inPage(focused())) << focusedName().toStdString();
    ASSERT_TRUE(tabUntil([](QQuickItem* item) { return named(item, QStringLiteral("sidebarEntry_")); }));
    EXPECT_EQ(focusedName(), row);

    // Back up to the first page: the row left behind is no Tab stop, so Tab goes into the page again.
    key(Qt::Key_Up);
    ASSERT_EQ(focusedName(), first);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().currentBaseRoute().id() == base; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(target)); }, 10000)) << "the stack's change did not end";
    key(Qt::Key_Tab);
    EXPECT_TRUE(inPage(focused())) << focusedName().toStdString();

    // The ring in both looks, at the widest and the narrowest window.
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("sidebar")));
}

// The Library page by keys alone: the sidebar's arrows still move while Library is selected, Tab reaches
// the grid (its ring on the current tile), the arrows select tiles, and Tab goes on to the inspector's
// Play, which plays the selected item.
TEST_F(WindowKeyboard, TheLibraryGridAndTheInspectorsPlayTakeTabAndTheArrows)
{
    // The items have no thumbnail files.
    qmlWarnings.expect(QRegularExpression(QStringLiteral("Cannot read image .*/Thumbnails/KEYS-")));
    ASSERT_NO_FATAL_FAILURE(launch());
    window->resize(1280, 800);
    addLibraryItems(6);
    ASSERT_NE(waitForShown(QStringLiteral("sidebarEntry_library")), nullptr);
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("library")));
    QQuickItem* page = waitForShown(QStringLiteral("libraryPage"));
    ASSERT_NE(page, nullptr);
    auto* model = page->property("model").value<LibraryPageModel*>();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->shownItems().size() == 6; }, 10000));

    // The sidebar keeps its arrows while the Library page is shown (its one Tab stop is the selected row).
    ASSERT_TRUE(tabUntil([](QQuickItem* item) { return named(item, QStringLiteral("sidebarEntry_")); }));
    ASSERT_EQ(focusedName(), QStringLiteral("sidebarEntry_library"));
    key(Qt::Key_Down);
    EXPECT_TRUE((named(focused(), QStringLiteral("sidebarEntry_")) || focusedName() == QLatin1String("sidebarProfile"))
                && focusedName() != QLatin1String("sidebarEntry_library"))
        << focusedName().toStdString();
    key(Qt::Key_Up);
    EXPECT_EQ(focusedName(), QStringLiteral("sidebarEntry_library"));
    EXPECT_FALSE(model->hasInspectorItem()) << "the sidebar's arrows chose a tile";

    // Tab reaches the grid; its ring is on the first tile until the arrows move.
    ASSERT_TRUE(tabTo(QStringLiteral("libraryGrid"))) << focusedName().toStdString();
    QQuickItem* grid = focused();
    EXPECT_TRUE(ringShown(grid));
    EXPECT_EQ(QQmlProperty::read(grid, QStringLiteral("currentIndex")).toInt(), 0);
    const auto selectedId = [&] { return model->inspectorState().item() ? model->inspectorState().item()->id() : QString(); };
    const auto shownId = [&](int i) { return model->shownItems()[size_t(i)].id(); };
    for (int press = 0; press < 3; ++press) {
        key(Qt::Key_Right);
        ASSERT_TRUE(QTest::qWaitFor([&] { return selectedId() == shownId(press + 1); }, 5000))
            << "press " << press << ": " << selectedId().toStdString();
        EXPECT_EQ(QQmlProperty::read(grid, QStringLiteral("currentIndex")).toInt(), press + 1);
        // The grid's current tile holds the focus inside the grid.
        EXPECT_TRUE(focused() == grid || focusedName() == QStringLiteral("libraryTile_") + shownId(press + 1)) << focusedName().toStdString();
    }
    key(Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return selectedId() == shownId(2); }, 5000)) << selectedId().toStdString();
    EXPECT_TRUE(ringShown(grid));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("library-grid")));

    // Tab goes on to the inspector's Play, which plays the selected item.
    ASSERT_TRUE(tabTo(QStringLiteral("libraryInspectorAction"), 20)) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    const QString chosen = selectedId();
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const PlayerConfiguration configuration = services->playerManager().configuration().value();
            return configuration.playbackState == PlaybackState::playing && configurationText(configuration).contains(chosen);
        },
        10000))
        << configurationText(services->playerManager().configuration().value()).toStdString();
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("library-inspector-play")));
}

// The Playlists page by keys alone: Tab reaches the cards (a ring on the current one), the arrows move
// between them, Return opens one, and the next Tab reaches its Play.
TEST_F(WindowKeyboard, ThePlaylistCardsTakeTabTheArrowsAndReturnAndTheirPlayIsReachable)
{
    // The item has no thumbnail file.
    qmlWarnings.expect(QRegularExpression(QStringLiteral("Cannot read image .*/Thumbnails/KEYS-")));
    ASSERT_NO_FATAL_FAILURE(launch());
    window->resize(1280, 800);
    std::vector<Lumaveil> rows = addLibraryItems(1);
    PlaylistManager& playlists = services->playlistManager();
    playlists.create(QStringLiteral("Evenings"));
    ASSERT_EQ(playlists.playlists().value().size(), 1u);
    playlists.addItem(services->library().makePlaylistItem(rows[0]), playlists.playlists().value()[0]);
    ASSERT_NE(waitForShown(QStringLiteral("sidebarEntry_playlists")), nullptr);
    ASSERT_NO_FATAL_FAILURE(openFromSidebar(QStringLiteral("playlists")));
    ASSERT_NE(waitForShown(QStringLiteral("playlistsPage")), nullptr);

    // The grid's current card holds the focus inside the grid.
    const auto inGrid = [](QQuickItem* item) { return item->objectName() == "playlistsGrid" || item->objectName() == "playlistCell"; };
    ASSERT_TRUE(tabUntil(inGrid)) << focusedName().toStdString();
    QQuickItem* grid = item(QStringLiteral("playlistsGrid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(ringShown(grid));
    EXPECT_EQ(QQmlProperty::read(grid, QStringLiteral("currentIndex")).toInt(), 0) << "Favorites first";
    key(Qt::Key_Right);
    EXPECT_EQ(QQmlProperty::read(grid, QStringLiteral("currentIndex")).toInt(), 1);
    EXPECT_TRUE(ringShown(grid));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("playlists-grid")));

    // Return opens the current card's playlist; Alt+Left comes back.
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().browserRoute().size() == 1; }, 10000));
    ASSERT_NE(waitForShown(QStringLiteral("playlistDetailPage")), nullptr);
    key(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().browserRoute().isEmpty(); }, 10000));
    ASSERT_NE(waitForShown(QStringLiteral("playlistsPage")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("playlistDetailPage"))); }, 10000)) << "the pop did not end";

    // The next Tab after the grid is the current card's Play; Space plays the playlist.
    ASSERT_TRUE(tabUntil(inGrid)) << focusedName().toStdString();
    grid = item(QStringLiteral("playlistsGrid"));
    if (QQmlProperty::read(grid, QStringLiteral("currentIndex")).toInt() == 0)
        key(Qt::Key_Right);
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("playlistCardPlayOverlay"));
    // It may still be fading in from the moment the card became the keyboard's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(focused()) && ringShown(focused()); }, 5000));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("playlists-play")));
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const PlayerConfiguration configuration = services->playerManager().configuration().value();
            return configuration.playbackState == PlaybackState::playing && configurationText(configuration).contains(*rows[0].identifier);
        },
        10000))
        << configurationText(services->playerManager().configuration().value()).toStdString();
}

// The rows the arrows pass over, or the row a key's page (Ctrl+N) takes the selection from, keep no Tab
// stop: after Return the next Tab goes on into the chosen page, never to the sidebar row below.
TEST_F(WindowKeyboard, AfterArrowsAndReturnInTheSidebarTabGoesOnIntoTheChosenPage)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NE(waitForShown(QStringLiteral("sidebarEntry_library")), nullptr);
    const auto isRow = [](QQuickItem* item) { return named(item, QStringLiteral("sidebarEntry_")); };
    const auto settled = [&](const QString& page) {
        return QTest::qWaitFor([&] { return router().currentBaseRoute().id() == page; }, 10000)
               && QTest::qWaitFor([&] { return QuickHarness::isShown(item(QStringLiteral("contentView"))); }, 10000);
    };

    // The selected page's row has the focus when Ctrl+N opens the editor.
    ASSERT_TRUE(tabUntil(isRow));
    const QString before = focusedName();
    key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(waitForShown(QStringLiteral("editorBrowseForVideoButton")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(before.mid(QStringLiteral("sidebarEntry_").size()))); }, 10000));
    key(Qt::Key_Tab);
    EXPECT_TRUE(inPage(focused())) << "after Ctrl+N: " << focusedName().toStdString();

    // Down, Down, Up and Return: the row below the chosen one was passed over.
    ASSERT_TRUE(tabUntil(isRow));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    ASSERT_TRUE(isRow(focused()));
    const QString chosen = focusedName().mid(QStringLiteral("sidebarEntry_").size());
    key(Qt::Key_Return);
    ASSERT_TRUE(settled(chosen)) << router().currentBaseRoute().id().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("editorView"))); }, 10000));
    key(Qt::Key_Tab);
    EXPECT_TRUE(inPage(focused())) << "after the arrows: " << focusedName().toStdString();
    // And Shift+Tab from the page comes back to the chosen row alone.
    ASSERT_TRUE(tabUntil(isRow, 80, true));
    EXPECT_EQ(focusedName(), QStringLiteral("sidebarEntry_") + chosen);
}

// The card that asks a new profile for styles, answered with the keys or the pointer: once it has gone the
// sidebar's selected row has the focus, with its ring, and the arrows and Tab go on from there.
struct WindowKeyboardAfterOnboarding : WindowKeyboard {
    WindowKeyboardAfterOnboarding() { answersOnboarding = false; }

    void answerAndCheckTheFocus(bool withKeys)
    {
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NE(waitForShown(QStringLiteral("onboardingFlow")), nullptr) << "the window did not ask for styles";
        QQuickItem* bulk = waitForShown(QStringLiteral("styleBulkButton"));
        QQuickItem* save = item(QStringLiteral("onboardingButton0"));
        ASSERT_TRUE(bulk && save);
        if (withKeys) {
            ASSERT_TRUE(tabTo(QStringLiteral("styleBulkButton"))) << focusedName().toStdString();
            key(Qt::Key_Space);
        } else {
            // The card grows in first.
            QQuickItem* card = item(QStringLiteral("cardFrame"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return card && card->scale() == 1.0; }, 10000));
            click(bulk);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return save->isEnabled(); }, 10000)) << "the styles were not chosen";
        if (withKeys) {
            ASSERT_TRUE(tabTo(QStringLiteral("onboardingButton0"))) << focusedName().toStdString();
            key(Qt::Key_Space);
        } else {
            click(save);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("onboardingFlow")) == nullptr; }, 10000)) << "the card stayed";

        const QString selected = QStringLiteral("sidebarEntry_") + router().currentBaseRoute().id();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == selected; }, 5000))
            << "the focus is on " << (focused() ? focused()->metaObject()->className() : "nothing") << " " << focusedName().toStdString();
        EXPECT_TRUE(ringShown(focused()));
        ASSERT_NO_FATAL_FAILURE(grabInBothLooks(withKeys ? QStringLiteral("after-onboarding-keys") : QStringLiteral("after-onboarding-pointer")));
        key(Qt::Key_Down);
        EXPECT_TRUE(named(focused(), QStringLiteral("sidebarEntry_")) && focusedName() != selected) << focusedName().toStdString();
        key(Qt::Key_Tab);
        EXPECT_FALSE(focused() == nullptr || named(focused(), QStringLiteral("sidebarEntry_"))) << focusedName().toStdString();
    }
};

TEST_F(WindowKeyboardAfterOnboarding, KeysThatCloseTheCardLeaveTheFocusOnTheSidebarsSelectedRow)
{
    answerAndCheckTheFocus(true);
}

TEST_F(WindowKeyboardAfterOnboarding, APointerThatClosesTheCardLeavesTheFocusOnTheSidebarsSelectedRow)
{
    answerAndCheckTheFocus(false);
}

TEST_F(WindowKeyboard, APushedPageShowsTheBackButtonAndAltLeftAndTheMouseBackButtonGoBackToo)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NE(waitForShown(QStringLiteral("sidebarEntry_library")), nullptr);
    const auto backShown = [&] { return QuickHarness::isShown(item(QStringLiteral("navigationBackButton"))); };
    // A base page has no way back.
    EXPECT_FALSE(backShown());

    const auto pushSettings = [&] {
        router().push(BrowserRoute::settings());
        return QTest::qWaitFor([&] { return backShown() && QuickHarness::isShown(item(QStringLiteral("settingsPage"))); }, 10000);
    };
    const auto poppedBack = [&] { return QTest::qWaitFor([&] { return router().browserRoute().isEmpty() && !backShown(); }, 10000); };

    ASSERT_TRUE(pushSettings());
    click(item(QStringLiteral("navigationBackButton")));
    EXPECT_TRUE(poppedBack()) << "the back button";

    ASSERT_TRUE(pushSettings());
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(poppedBack()) << "Alt+Left";

    ASSERT_TRUE(pushSettings());
    const QPoint middle(window->width() / 2, window->height() / 2);
    QTest::mousePress(window, Qt::BackButton, {}, middle);
    QTest::mouseRelease(window, Qt::BackButton, {}, middle);
    EXPECT_TRUE(poppedBack()) << "the mouse's back button";

    // On a base page both do nothing, and a plain Left still reaches the page.
    key(Qt::Key_Left, Qt::AltModifier);
    QTest::mouseClick(window, Qt::BackButton, {}, middle);
    EXPECT_TRUE(router().browserRoute().isEmpty());

    // The back button takes Tab and Enter like any other button.
    ASSERT_TRUE(pushSettings());
    ASSERT_TRUE(tabTo(QStringLiteral("navigationBackButton")));
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Space);
    EXPECT_TRUE(poppedBack()) << "Space on the focused back button";

    // With the sidebar hidden the bar holds its button and the way back, clear of the page's title.
    ASSERT_TRUE(pushSettings());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(router().currentBaseRoute().id())); }, 10000));
    click(item(QStringLiteral("toggleSidebarButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("sidebarColumn"))); }, 10000));
    QQuickItem* toggle = item(QStringLiteral("toggleSidebarButton"));
    QQuickItem* back = item(QStringLiteral("navigationBackButton"));
    QQuickItem* title = item(QStringLiteral("settingsTitle"));
    ASSERT_TRUE(toggle && back && title);
    const QRectF toggleFrame = toggle->mapRectToScene(QRectF(0, 0, toggle->width(), toggle->height()));
    EXPECT_FALSE(toggleFrame.intersects(back->mapRectToScene(QRectF(0, 0, back->width(), back->height()))));
    EXPECT_FALSE(toggleFrame.intersects(title->mapRectToScene(QRectF(0, 0, title->width(), title->height()))));
    ASSERT_TRUE(tabTo(QStringLiteral("navigationBackButton")));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("pushed-sidebar-hidden")));
}

// While the status card shows it holds the keys: Tab, Shift+Tab and the keys that activate reach
// nothing beneath it, neither the page nor the sidebar; once it goes, the focus is back where it was,
// with its ring, and Tab goes on from there.
TEST_F(WindowKeyboard, TheStatusOverlayKeepsTheKeysFromWhatLiesUnderItAndGivesTheFocusBack)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    ASSERT_NO_FATAL_FAILURE(launch());
    QQuickItem* tagSwitch = pushSettingsAlone();
    ASSERT_NE(tagSwitch, nullptr) << "Settings did not show alone";
    const bool blocking = tagSwitch->property("checked").toBool();
    ASSERT_TRUE(stillOnSettings());

    const struct {
        const char* name;
        std::function<bool()> focus;
    } starts[] = {
        {"a switch of the page", [&] { return tabTo(QStringLiteral("tagBlockingSwitch")); }},
        {"the sidebar's row", [&] { return tabUntil([](QQuickItem* item) { return named(item, QStringLiteral("sidebarEntry_")); }); }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        ASSERT_TRUE(start.focus()) << focusedName().toStdString();
        QQuickItem* before = focused();
        // Where Tab goes from there.
        key(Qt::Key_Tab);
        QQuickItem* next = focused();
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(focused(), before) << focusedName().toStdString();

        services->statusOverlay().show(
            QStringLiteral("xmark.circle.fill"), std::nullopt, QStringLiteral("Favorite saved locally"), StatusStyle::error, false);
        QQuickItem* overlay = waitForShown(QStringLiteral("statusOverlay"));
        ASSERT_NE(overlay, nullptr);
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } presses[] = {{Qt::Key_Tab, {}}, {Qt::Key_Tab, {}}, {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Space, {}}, {Qt::Key_Return, {}},
            {Qt::Key_Down, {}}};
        for (const auto& press : presses) {
            key(press.key, press.modifiers);
            bool inOverlay = false;
            for (QQuickItem* it = focused(); it && !inOverlay; it = it->parentItem())
                inOverlay = it == overlay;
            EXPECT_TRUE(inOverlay) << "key " << press.key << " moved the focus to " << focusedName().toStdString();
        }
        EXPECT_EQ(tagSwitch->property("checked").toBool(), blocking) << "the switch beneath was toggled";
        EXPECT_TRUE(stillOnSettings()) << "a page opened beneath: " << router().currentBaseRoute().id().toStdString();

        services->statusOverlay().dismiss();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == before; }, 10000)) << "the focus is on " << focusedName().toStdString();
        EXPECT_TRUE(ringShown(before));
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), next) << focusedName().toStdString();
    }

    // How the card looks over the page.
    services->statusOverlay().show(
        QStringLiteral("xmark.circle.fill"), std::nullopt, QStringLiteral("Favorite saved locally"), StatusStyle::error, false);
    ASSERT_NE(waitForShown(QStringLiteral("statusOverlay")), nullptr);
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("status-overlay")));
}

// A notice over the page keeps the keyboard in its card: Tab and Shift+Tab go round the card's controls,
// each with its ring, no key reaches the page or the title bar beneath, and the bar's page items and the
// View menu's command wait. Escape closes the card (the next notice takes its place), "Not Now" pressed
// with Space dismisses it, and the focus is back where it was.
TEST_F(WindowKeyboard, ANoticeKeepsTheKeysInItsCardAndGivesTheFocusBack)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    // Two notices from a fake host.
    static QList<QUrl> opened;
    tovrani::NoticeManager* notices = appflow::installFakeNotices(
        R"({"notices":[)"
        R"({"id":"first","title":"New wallpapers","message":"Fresh scenes are in Discover.","buttonTitle":"Open Discover",)"
        R"("action":"openUrl","buttonUrl":"lumaveil://discover","persistent":false,"priority":2},)"
        R"({"id":"second","title":"Tips","message":"Playlists play in turn.","buttonTitle":"Read More",)"
        R"("action":"openUrl","buttonUrl":"https://example.org/tips","persistent":false,"priority":1}]})",
        [](const QUrl& url) { opened << url; });

    ASSERT_NO_FATAL_FAILURE(launch());
    AppNavigationModel* navigation = delegate->shell()->navigation();
    ASSERT_NE(navigation, nullptr);
    QQuickItem* tagSwitch = pushSettingsAlone();
    ASSERT_NE(tagSwitch, nullptr) << "Settings did not show alone";
    const bool blocking = tagSwitch->property("checked").toBool();
    // What waits while a card covers the page: the bar's Back and sidebar toggle, the View menu's command.
    QQuickItem* back = waitForShown(QStringLiteral("navigationBackButton"));
    ASSERT_NE(back, nullptr);
    QQuickItem* toggle = item(QStringLiteral("toggleSidebarButton"));
    ASSERT_NE(toggle, nullptr);
    QObject* toggleCommand = window->findChild<QObject*>(QStringLiteral("toggleSidebarItem"));
    ASSERT_NE(toggleCommand, nullptr);
    const auto barWaits = [&] {
        return navigation->isPresentingModalOverlay() && !back->isEnabled() && !toggle->isEnabled() && !toggleCommand->property("enabled").toBool();
    };
    ASSERT_TRUE(back->isEnabled() && toggleCommand->property("enabled").toBool());

    ASSERT_TRUE(tabTo(QStringLiteral("tagBlockingSwitch"))) << focusedName().toStdString();
    QQuickItem* before = focused();
    key(Qt::Key_Tab);
    QQuickItem* next = focused();
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), before) << focusedName().toStdString();

    tovrani::waitFor(notices->fetchAndShowNotice(QStringLiteral("lumaveil"), std::nullopt));
    const auto cardShows = [&](const char* id) {
        QQuickItem* frame = item(QStringLiteral("cardFrame"));
        return notices->currentNotice() && notices->currentNotice()->id == QLatin1String(id)
               && QuickHarness::isShown(item(QStringLiteral("noticeView"))) && frame && frame->scale() == 1.0;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardShows("first"); }, 10000)) << "the notice did not show";
    QQuickItem* overlay = item(QStringLiteral("noticeOverlay"));
    ASSERT_NE(overlay, nullptr);
    const auto inNotice = [&](QQuickItem* it) {
        for (; it; it = it->parentItem())
            if (it == overlay)
                return true;
        return false;
    };
    EXPECT_TRUE(barWaits()) << "the title bar's items stay enabled over the notice";

    // Keys on the page's former focus do nothing to the page.
    for (const Qt::Key pressed : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Down}) {
        key(pressed);
        EXPECT_TRUE(inNotice(focused())) << "key " << pressed << " left the focus on " << focusedName().toStdString();
    }
    EXPECT_EQ(tagSwitch->property("checked").toBool(), blocking) << "the switch beneath was toggled";
    EXPECT_TRUE(stillOnSettings()) << "a page opened beneath: " << router().currentBaseRoute().id().toStdString();
    EXPECT_TRUE(cardShows("first"));
    EXPECT_TRUE(opened.isEmpty());

    // Tab goes round the card's three controls, Shift+Tab the other way round; each shows its ring.
    const QStringList controls{QStringLiteral("closeButton"), QStringLiteral("noticeActionButton"), QStringLiteral("noticeNotNowButton")};
    const auto walk = [&](bool forward) {
        QStringList visited;
        for (int i = 0; i < 2 * controls.size(); ++i) {
            key(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            EXPECT_TRUE(inNotice(focused())) << "Tab left the card for " << focusedName().toStdString();
            EXPECT_TRUE(ringShown(focused())) << focusedName().toStdString() << " shows no ring";
            visited << focusedName();
        }
        return visited;
    };
    const QStringList forward = walk(true);
    ASSERT_TRUE(std::is_permutation(forward.begin(), forward.begin() + controls.size(), controls.begin())) << forward.join(", ").toStdString();
    EXPECT_EQ(forward.mid(controls.size()), forward.mid(0, controls.size())) << forward.join(", ").toStdString();
    const QStringList backward = walk(false);
    // From the last control forward, Shift+Tab goes back through the others in turn.
    EXPECT_EQ(backward.mid(0, controls.size()), (QStringList{forward[1], forward[0], forward[2]})) << backward.join(", ").toStdString();
    EXPECT_EQ(tagSwitch->property("checked").toBool(), blocking);
    EXPECT_TRUE(stillOnSettings());

    // Escape does what the close button does: the next notice takes the card, which keeps the keys.
    key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardShows("second"); }, 10000)) << "Escape did not close the notice";
    EXPECT_TRUE(barWaits());
    EXPECT_TRUE(inNotice(focused())) << focusedName().toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("noticeNotNowButton"), 4)) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("notice")));
    ASSERT_EQ(focusedName(), QStringLiteral("noticeNotNowButton"));
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices->showNotice(); }, 10000)) << "Space on Not Now did not dismiss the notice";
    EXPECT_TRUE(opened.isEmpty()) << "the action ran";

    // The focus is back on the switch, with its ring, and the bar's items are enabled again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == before; }, 10000)) << "the focus is on " << focusedName().toStdString();
    EXPECT_TRUE(ringShown(before));
    EXPECT_FALSE(navigation->isPresentingModalOverlay());
    EXPECT_TRUE(back->isEnabled() && toggle->isEnabled() && toggleCommand->property("enabled").toBool());
    EXPECT_EQ(tagSwitch->property("checked").toBool(), blocking);
    EXPECT_TRUE(stillOnSettings());
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), next) << focusedName().toStdString();
}

// The now-playing bar, the settings' controls and the Browse page's filter take Tab; the display panel
// and the filter open from the keyboard and close with Escape.
TEST_F(WindowKeyboard, TabReachesThePlayerBarSettingsAndTheFilterAndEscapeClosesTheirPopovers)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NE(waitForShown(QStringLiteral("hudBar")), nullptr);

    ASSERT_TRUE(tabTo(QStringLiteral("displayModeButton"))) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    QObject* panel = window->findChild<QObject*>(QStringLiteral("displayModePanel"));
    ASSERT_NE(panel, nullptr);
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->property("opened").toBool(); }, 10000));
    // Tab walks the panel's rows.
    ASSERT_TRUE(tabTo(QStringLiteral("mirroredPlaybackRow"), 10)) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->property("visible").toBool(); }, 10000)) << "Escape left the display panel open";

    router().navigate(BrowserRoute::settings());
    ASSERT_NE(waitForShown(QStringLiteral("settingsPage")), nullptr);
    // A style not picked yet (three are, the fewest allowed).
    ASSERT_TRUE(tabUntil([](QQuickItem* item) { return named(item, QStringLiteral("styleChip_")) && !item->property("selected").toBool(); }))
        << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    QQuickItem* chip = focused();
    key(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chip->property("selected").toBool(); }, 5000)) << "Space did not pick the style";

    router().navigate(BrowserRoute::browse());
    ASSERT_NE(waitForShown(QStringLiteral("browseFilterButton")), nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("browseFilterButton"))) << focusedName().toStdString();
    QObject* filter = item(QStringLiteral("browseFilterButton"))->property("popover").value<QObject*>();
    ASSERT_NE(filter, nullptr);
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return filter->property("opened").toBool(); }, 10000));
    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !filter->property("visible").toBool(); }, 10000)) << "Escape left the filter open";
}

// The filter popover by keys: Tab (wrapping) and Shift+Tab reach every chip and "Clear" in reading
// order, each drawn with its ring inside the popover's scrolled view; Right and Down move too; Return
// and Space toggle the focused chip, which keeps the focus; Escape gives the focus back to the button.
TEST_F(WindowKeyboard, TheFilterPopoversStopsAreAllReachedInViewWithTheirRingsAndReturnAndSpaceToggle)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    // Short: the popover scrolls.
    window->resize(980, 612);
    router().navigate(BrowserRoute::browse());
    ASSERT_NE(waitForShown(QStringLiteral("browseFilterButton")), nullptr);
    ASSERT_TRUE(tabTo(QStringLiteral("browseFilterButton"))) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused())) << "the filter button shows no ring";
    QObject* popover = item(QStringLiteral("browseFilterButton"))->property("popover").value<QObject*>();
    ASSERT_NE(popover, nullptr);
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->property("opened").toBool(); }, 10000));
    auto* page =
        qobject_cast<BrowsePageModel*>(QQmlProperty::read(item(QStringLiteral("filterPopoverView")), QStringLiteral("model")).value<QObject*>());
    ASSERT_NE(page, nullptr);
    QQuickItem* view = item(QStringLiteral("filterPopoverFlickable"));
    ASSERT_NE(view, nullptr);

    // Every stop in reading order: a section's "Clear" (while it has a selection), then its chips.
    const auto expectedStops = [&] {
        QStringList names;
        for (const QVariant& value : page->sections()) {
            const QVariantMap section = value.toMap();
            const QString key = section.value(QStringLiteral("key")).toString();
            if (section.value(QStringLiteral("clearable")).toBool())
                names << QStringLiteral("filterClear_") + key;
            for (const QVariant& chip : section.value(QStringLiteral("chips")).toList())
                names << QStringLiteral("filterChip_%1_%2").arg(key, chip.toMap().value(QStringLiteral("value")).toString());
        }
        return names;
    };
    const auto inView = [&](QQuickItem* stop) {
        const QRectF shown = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        return QuickHarness::isShown(stop) && shown.contains(stop->mapRectToScene(QRectF(0, 0, stop->width(), stop->height())));
    };
    // Walks the stops with `step` from the focused one, once round; the names met, each checked.
    const auto walk = [&](int count, const std::function<void()>& step) {
        QStringList met;
        for (int i = 0; i < count; ++i) {
            QQuickItem* stop = focused();
            if (!stop)
                break;
            met << stop->objectName();
            // Placed and scrolled to at the next frame.
            EXPECT_TRUE(QTest::qWaitFor([&] { return inView(stop); }, 2000))
                << stop->objectName().toStdString() << " is not in the popover's view: " << QuickHarness::isShown(stop) << " x "
                << stop->mapRectToScene(QRectF(0, 0, stop->width(), stop->height())).x() << "+" << stop->width() << " in "
                << view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).x() << "+" << view->width() << " y "
                << stop->mapRectToScene(QRectF(0, 0, stop->width(), stop->height())).y() << "+" << stop->height() << " in "
                << view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).y() << "+" << view->height();
            EXPECT_TRUE(ringShown(stop)) << stop->objectName().toStdString() << " shows no ring";
            step();
            QCoreApplication::processEvents();
        }
        return met;
    };

    QStringList expected = expectedStops();
    ASSERT_GT(expected.size(), 20);
    // Opened from the keyboard: the first stop has the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == expected.first(); }, 5000)) << focusedName().toStdString();
    EXPECT_EQ(walk(int(expected.size()), [&] { key(Qt::Key_Tab); }), expected);
    ASSERT_EQ(focusedName(), expected.first()) << "Tab wraps round";
    QStringList backwards = expected;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(walk(int(expected.size()), [&] { key(Qt::Key_Backtab); }), QStringList{expected.first()} + backwards.mid(0, backwards.size() - 1));
    ASSERT_EQ(focusedName(), expected.first()) << "Shift+Tab wraps round";
    key(Qt::Key_Right);
    EXPECT_EQ(focusedName(), expected.at(1));
    const double rowY = focused()->mapToScene(QPointF(0, 0)).y();
    key(Qt::Key_Down);
    ASSERT_NE(focused(), nullptr);
    EXPECT_GT(focused()->mapToScene(QPointF(0, 0)).y(), rowY + 1) << "Down stayed on the line: " << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));

    // The first category: Return selects it, Space clears it; the chip keeps the focus and its ring.
    const qsizetype firstCategory = expected.indexOf(QRegularExpression(QStringLiteral("filterChip_category_.*")));
    ASSERT_GE(firstCategory, 0) << expected.join(", ").toStdString();
    const QString category = expected.at(firstCategory);
    ASSERT_TRUE(tabTo(category, int(expected.size()))) << focusedName().toStdString();
    const auto selected = [&](const QString& name) { return item(name) && item(name)->property("isSelected").toBool(); };
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return selected(category) && focusedName() == category; }, 5000)) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    // Its section's "Clear" is a stop now, just before the section's chips.
    expected = expectedStops();
    ASSERT_TRUE(expected.contains(QStringLiteral("filterClear_category")));
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !selected(category) && focusedName() == category; }, 5000)) << focusedName().toStdString();
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return selected(category) && focusedName() == category; }, 5000));
    // "Clear" by keys empties the section and the focus goes on to its first chip.
    ASSERT_TRUE(tabTo(QStringLiteral("filterClear_category"), int(expected.size()) + 1)) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !selected(category) && focusedName().startsWith(QLatin1String("filterChip_category_")); }, 5000))
        << focusedName().toStdString();

    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("filter-popover")));

    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover->property("visible").toBool(); }, 10000)) << "Escape left the filter open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedName() == QLatin1String("browseFilterButton"); }, 5000)) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
}

// On the editor the now-playing bar is moved off the window and faded out: none of its buttons is a stop.
TEST_F(WindowKeyboard, OnTheEditorTheHiddenPlayerBarTakesNoTabStop)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NE(waitForShown(QStringLiteral("hudBar")), nullptr);
    QQuickItem* bar = item(QStringLiteral("nowPlayingRow"));
    ASSERT_NE(bar, nullptr);
    router().navigate(BrowserRoute::editor());
    ASSERT_NE(waitForShown(QStringLiteral("editorBrowseForVideoButton")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->opacity() == 0; }, 10000));
    // The page left behind slides out first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("discoverView")) == nullptr; }, 10000));
    QStringList inBar;
    QStringList unseen;
    for (int i = 0; i < 60; ++i) {
        key(Qt::Key_Tab);
        QQuickItem* stop = focused();
        if (!stop)
            continue;
        if (bar->isAncestorOf(stop))
            inBar << stop->objectName();
        else if (!QuickHarness::isShown(stop)) {
            QString path;
            for (QQuickItem* it = stop; it; it = it->parentItem())
                if (!it->objectName().isEmpty())
                    path += QLatin1Char('/') + it->objectName();
            unseen << QString::fromLatin1(stop->metaObject()->className()) + QLatin1Char(':') + path;
        }
    }
    EXPECT_TRUE(inBar.isEmpty()) << "the hidden bar's stops: " << inBar.join(", ").toStdString();
    EXPECT_TRUE(unseen.isEmpty()) << "unseen stops: " << unseen.join(", ").toStdString();
}

struct WindowAlerts : WindowKeyboard {
    WindowAlerts() { realDialogs = true; }

    // Runs `alert` in the window, presses `keyToPress` once it shows and gives the chosen index (-1 when
    // it stayed open).
    int answer(const tovrani::Alert& alert, int keyToPress) const
    {
        std::optional<int> chosen;
        tovrani::spawn([](tovrani::Alert alert, std::optional<int>* chosen) -> tovrani::Task<> {
            *chosen = co_await tovrani::DialogService::shared().runAlert(std::move(alert));
        }(alert, &chosen));
        if (!waitForShown(QStringLiteral("alertButton0"), 10000))
            return -2;
        key(keyToPress);
        if (QTest::qWaitFor([&] { return chosen.has_value(); }, 10000))
            return *chosen;
        // Close it for the next case: its first button.
        click(item(QStringLiteral("alertButton0")));
        return QTest::qWaitFor([&] { return chosen.has_value(); }, 10000) ? -1 : -3;
    }
};

TEST_F(WindowAlerts, EnterTakesTheDefaultButtonAndEscapeTheCancelOneOrTheOnlyOne)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    tovrani::Alert choice;
    choice.messageText = QStringLiteral("Delete Playlist?");
    choice.buttons = {{QStringLiteral("Keep"), tovrani::AlertButton::Role::normal},
        {QStringLiteral("Delete"), tovrani::AlertButton::Role::defaultAction}, {QStringLiteral("Cancel"), tovrani::AlertButton::Role::cancel}};
    const tovrani::Alert notFound = AppAlerts::dialogAlert(AppAlerts::galleryWallpaperNotFound());
    tovrani::Alert twoButtons;
    twoButtons.messageText = QStringLiteral("Replace?");
    twoButtons.buttons = {
        {QStringLiteral("Replace"), tovrani::AlertButton::Role::defaultAction}, {QStringLiteral("Other"), tovrani::AlertButton::Role::normal}};

    const struct {
        const char* name;
        tovrani::Alert alert;
        int key;
        int expected;
    } cases[] = {
        {"Enter: the default button", choice, Qt::Key_Return, 1},
        {"keypad Enter: the default button", choice, Qt::Key_Enter, 1},
        {"Escape: the cancel button", choice, Qt::Key_Escape, 2},
        {"Enter on a one-button alert", notFound, Qt::Key_Return, 0},
        {"Escape on a one-button alert", notFound, Qt::Key_Escape, 0},
        // Without a cancel button and with more than one, Escape chooses nothing.
        {"Escape without a cancel button", twoButtons, Qt::Key_Escape, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answer(c.alert, c.key), c.expected);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("alertButton0"))); }, 5000));
    }
}

struct WindowKeyboardWalk : WindowKeyboard {
    WindowKeyboardWalk() { realDialogs = true; }
};

// A fresh window to a playing wallpaper, through Browse's grid and into the editor with the keyboard alone.
TEST_F(WindowKeyboardWalk, FromAFreshWindowToAPlayingWallpaperAndTheEditorWithKeysOnly)
{
    QTemporaryDir media;
    ASSERT_TRUE(appflow::seedDemoCatalog(platform::EmbeddedCloudContainer::defaultRootPath(CloudKitManager::containerIdentifier), media.path()));
    ASSERT_NO_FATAL_FAILURE(launch());
    window->resize(1280, 800);
    const auto isSidebarRow = [](QQuickItem* item) { return named(item, QStringLiteral("sidebarEntry_")) || item->objectName() == "sidebarProfile"; };

    // Sidebar → Discover.
    ASSERT_TRUE(tabUntil(isSidebarRow)) << focusedName().toStdString();
    for (int i = 0; i < 12 && focusedName() != QLatin1String("sidebarEntry_discover"); ++i)
        key(Qt::Key_Up);
    ASSERT_EQ(focusedName(), QStringLiteral("sidebarEntry_discover"));
    key(Qt::Key_Return);
    ASSERT_NE(waitForShown(QStringLiteral("discoverView")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QuickHarness::isShown(item(QStringLiteral("discoverSectionRow"))); }, 30000));

    // A shelf → its second card → the card's page.
    // The row is a focus scope: its current card holds the focus.
    ASSERT_TRUE(tabUntil([](QQuickItem* item) { return named(item, QStringLiteral("discoverCard_")); })) << focusedName().toStdString();
    QQuickItem* row = focused();
    while (row && row->objectName() != QLatin1String("discoverSectionRow"))
        row = row->parentItem();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(ringShown(row));
    key(Qt::Key_Right);
    ASSERT_EQ(QQmlProperty::read(row, QStringLiteral("currentIndex")).toInt(), 1);
    ASSERT_TRUE(ringShown(row));
    key(Qt::Key_Return);
    ASSERT_NE(waitForShown(QStringLiteral("lumaveilDetailPage")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QuickHarness::isShown(item(QStringLiteral("discoverView"))); }, 10000));

    // Download, then Play.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("downloadLumaveilButtonTitle")) == QLatin1String("Download"); }, 10000));
    ASSERT_TRUE(tabTo(QStringLiteral("downloadLumaveilButton"))) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(QStringLiteral("downloadLumaveilButtonTitle")) == QLatin1String("Play Lumaveil"); }, 60000));
    if (focusedName() != QLatin1String("downloadLumaveilButton")) {
        ASSERT_TRUE(tabTo(QStringLiteral("downloadLumaveilButton")));
    }
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->playerManager().configuration().value().playbackState == PlaybackState::playing; }, 10000));

    // Back with Alt+Left; the sidebar → Browse → its grid's second card → the card's page, and back.
    key(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().browserRoute().isEmpty(); }, 10000));
    ASSERT_TRUE(tabUntil(isSidebarRow)) << focusedName().toStdString();
    for (int i = 0; i < 12 && focusedName() != QLatin1String("sidebarEntry_browse"); ++i)
        key(Qt::Key_Down);
    ASSERT_EQ(focusedName(), QStringLiteral("sidebarEntry_browse"));
    key(Qt::Key_Return);
    QQuickItem* grid = waitForShown(QStringLiteral("browseGrid"), 30000);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QQmlProperty::read(grid, QStringLiteral("items")).toList().size() > 2; }, 30000));
    ASSERT_TRUE(tabTo(QStringLiteral("browseGrid"))) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(grid));
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    EXPECT_EQ(QQmlProperty::read(grid, QStringLiteral("keyboardIndex")).toInt(), 1);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().browserRoute().size() == 1; }, 10000));
    ASSERT_NE(waitForShown(QStringLiteral("lumaveilDetailPage")), nullptr);
    key(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().browserRoute().isEmpty(); }, 10000));

    // The sidebar → the editor → Browse for Video.
    ASSERT_TRUE(tabUntil(isSidebarRow)) << focusedName().toStdString();
    for (int i = 0; i < 12 && focusedName() != QLatin1String("sidebarEntry_editor"); ++i)
        key(Qt::Key_Down);
    ASSERT_EQ(focusedName(), QStringLiteral("sidebarEntry_editor"));
    key(Qt::Key_Return);
    ASSERT_NE(waitForShown(QStringLiteral("editorBrowseForVideoButton")), nullptr);
    EXPECT_TRUE(tabTo(QStringLiteral("editorBrowseForVideoButton"))) << focusedName().toStdString();
}

// The menu bar from the keyboard: Alt with a title's letter opens that menu and F10 the first, each with
// its first item highlighted; Left and Right go to the neighbouring menus, Up and Down walk the items,
// Return chooses one and Escape closes.
TEST_F(WindowKeyboard, AltAndATitlesLetterOrF10OpenTheMenusWhoseItemsTheArrowsReturnAndEscapeReach)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NE(waitForShown(QStringLiteral("sidebarEntry_library")), nullptr);
    QObject* bar = QQmlProperty::read(window, QStringLiteral("menuBar")).value<QObject*>();
    ASSERT_NE(bar, nullptr);
    const auto menu = [&](const char* name) { return bar->findChild<QObject*>(QLatin1String(name)); };
    const auto isOpen = [&](const char* name) { return QTest::qWaitFor([&] { return menu(name)->property("opened").toBool(); }, 5000); };
    const auto current = [&](const char* name) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(menu(name), "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, menu(name)->property("currentIndex").toInt()));
        return row ? row->objectName() : QString();
    };
    const auto noneOpen = [&] {
        return QTest::qWaitFor(
            [&] {
                for (const char* name : {"applicationMenu", "fileMenu", "editMenu", "viewMenu", "windowMenu", "helpMenu"})
                    if (menu(name)->property("visible").toBool())
                        return false;
                return true;
            },
            5000);
    };

    key(Qt::Key_F10);
    ASSERT_TRUE(isOpen("applicationMenu")) << "F10 opened nothing";
    // (Neither About nor the updates item is enabled here.)
    EXPECT_TRUE(QTest::qWaitFor([&] { return current("applicationMenu") == QLatin1String("hideItem"); }, 5000))
        << current("applicationMenu").toStdString();
    key(Qt::Key_Right);
    ASSERT_TRUE(isOpen("fileMenu"));
    EXPECT_FALSE(menu("applicationMenu")->property("visible").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return current("fileMenu") == QLatin1String("createNewLumaveilItem"); }, 5000))
        << current("fileMenu").toStdString();
    key(Qt::Key_Left);
    ASSERT_TRUE(isOpen("applicationMenu"));
    key(Qt::Key_Left);
    EXPECT_TRUE(isOpen("helpMenu")) << "Left from the first menu goes round to the last";
    key(Qt::Key_Escape);
    EXPECT_TRUE(noneOpen()) << "Escape left a menu open";

    // Alt+H: Help; Down to "Report a Problem", Return opens the Feedback page.
    key(Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(isOpen("helpMenu")) << "Alt+H opened nothing";
    for (int i = 0; i < 4 && current("helpMenu") != QLatin1String("reportProblemItem"); ++i)
        key(Qt::Key_Down);
    ASSERT_EQ(current("helpMenu"), QStringLiteral("reportProblemItem"));
    key(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return router().currentBaseRoute().id() == QLatin1String("feedback"); }, 10000))
        << router().currentBaseRoute().id().toStdString();
    EXPECT_TRUE(noneOpen());

    // Alt+E, then Alt+F over it; Return: a new lumaveil in the editor.
    key(Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(isOpen("editMenu")) << "Alt+E opened nothing";
    key(Qt::Key_Escape);
    EXPECT_TRUE(noneOpen());
    key(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(isOpen("fileMenu")) << "Alt+F opened nothing";
    key(Qt::Key_Return);
    EXPECT_NE(waitForShown(QStringLiteral("editorView")), nullptr);
    EXPECT_TRUE(noneOpen());
}

TEST_F(WindowKeyboard, AMegabyteCatalogTitleReachesTheWindowTitleCut)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const QString title = QStringLiteral("Harbour ") + QString(1 << 20, QLatin1Char('x'));
    LumaveilRecord record(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(QStringLiteral("long-title"))));
    record.setTitle(title);
    record.setType(QStringLiteral("video"));
    router().push(BrowserRoute::lumaveilDetail(record));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->title().startsWith(QLatin1String("Harbour x")); }, 20000))
        << window->title().left(80).toStdString();
    EXPECT_LE(window->title().size(), LumaveilWindowController::maxTitleLength);
    EXPECT_TRUE(window->title().endsWith(QChar(0x2026)));
}

} // namespace

namespace {

// The editor page from the keyboard: every stop of its panes draws the focus ring, the quality slider
// takes the arrows only while it has the focus, the trim handles step with the arrows, Return trims and
// the focus goes back to the toolbar.
struct WindowKeyboardEditor : WindowKeyboard {
    QTemporaryDir media;
    QString clip = media.filePath(QStringLiteral("Harbour Lights.mp4"));

    void SetUp() override
    {
        WindowKeyboard::SetUp();
        ASSERT_TRUE(
            appflow::runProgram(QStringLiteral("ffmpeg"), appflow::ffmpegArguments({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-t", "2",
                                                              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip})));
    }

    bool inEditor(QQuickItem* candidate) const
    {
        QQuickItem* editor = item(QStringLiteral("editorView"));
        for (QQuickItem* it = candidate; it; it = it->parentItem())
            if (it == editor)
                return true;
        return false;
    }

    // Tabs once around the window and gives the editor's stops in order; those that showed no ring
    // (text fields, which draw their own frame and caret, aside) go to `ringless`.
    QStringList editorStops(QStringList& ringless) const
    {
        QStringList stops;
        QQuickItem* start = nullptr;
        for (int i = 0; i < 60; ++i) {
            key(Qt::Key_Tab);
            QQuickItem* at = focused();
            if (!at || at == start)
                break;
            if (!start)
                start = at;
            if (!inEditor(at))
                continue;
            stops << at->objectName();
            // Some of them fade in.
            if (!at->inherits("QQuickTextField") && !QTest::qWaitFor([&] { return ringShown(at); }, 2000))
                ringless << at->objectName();
        }
        return stops;
    }
};

TEST_F(WindowKeyboardEditor, EveryStopShowsItsRingTheSliderMovesOnlyWithTheFocusAndTheTrimHandlesStep)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    window->resize(1280, 800);
    delegate->createNewLumaveil();
    ASSERT_NE(waitForShown(QStringLiteral("editorBrowseForVideoButton")), nullptr);

    // Without a video: the drop zone's button and the thumbnail tile, which browses as a click does.
    QStringList ringless;
    QStringList stops = editorStops(ringless);
    EXPECT_TRUE(ringless.isEmpty()) << ringless.join(", ").toStdString();
    for (const char* name : {"editorBrowseButton", "editorBrowseForVideoButton", "editorThumbnailArea", "communityTitleField"})
        EXPECT_TRUE(stops.contains(QLatin1String(name))) << name << " in " << stops.join(", ").toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("editorThumbnailArea")));
    key(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.openPanels().size() == 1; }, 5000)) << "Space on the tile browsed nothing";
    dialogs.answerOpenPanel({QUrl::fromLocalFile(clip)});
    QQuickItem* trim = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (trim = item(QStringLiteral("trim"))) && trim->isEnabled(); }, 30000)) << "the clip was not loaded";
    ASSERT_NE(waitForShown(QStringLiteral("editorQualitySlider")), nullptr);

    // With a video and a title: the toolbar, the slider, "Set Thumbnail" and Create join.
    ASSERT_TRUE(tabTo(QStringLiteral("communityTitleField")));
    for (const char c : QByteArray("Harbour"))
        QTest::keyClick(window, c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("create"))->isEnabled(); }, 5000));
    // Once the analysis is done and the player ready: Trim is enabled for good.
    ASSERT_NE(waitForShown(QStringLiteral("editorSizeRows"), 30000), nullptr);
    // The clip's last frame is no key frame: the editor shows a copy that has one once it is made, and Trim
    // waits while the copy replaces the clip on screen.
    LumaveilEditor& editor = services->lumaveilEditor();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return editor.optimizedOriginalAsset && editor.currentAsset.value() == editor.optimizedOriginalAsset && trim->isEnabled()
                   && editor.editorPlayer.playerView.player;
        },
        60000));
    ringless.clear();
    stops = editorStops(ringless);
    EXPECT_TRUE(ringless.isEmpty()) << ringless.join(", ").toStdString();
    for (const char* name : {"editorRemoveButton", "editorBrowseButton", "trim", "editorQualitySlider", "editorSetThumbnailButton", "create",
             "communityTitleField", "editorPublishSwitch"})
        EXPECT_TRUE(stops.contains(QLatin1String(name))) << name << " in " << stops.join(", ").toStdString();

    // A click on the slider's handle leaves the arrows to the focused item; Tab gives them to the slider.
    QQuickItem* slider = item(QStringLiteral("editorQualitySlider"));
    const double quality = slider->property("value").toDouble();
    ASSERT_TRUE(tabTo(QStringLiteral("editorRemoveButton")));
    click(slider->property("handle").value<QQuickItem*>());
    key(Qt::Key_Left);
    key(Qt::Key_Down);
    EXPECT_EQ(slider->property("value").toDouble(), quality) << "arrows meant for another item moved the slider";
    ASSERT_TRUE(tabTo(QStringLiteral("editorQualitySlider")));
    EXPECT_TRUE(ringShown(slider));
    key(Qt::Key_Left);
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider->property("value").toDouble() == quality - 5; }, 5000)) << slider->property("value").toDouble();
    EXPECT_EQ(text(QStringLiteral("editorQualityText")), QStringLiteral("%1%").arg(quality - 5));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("editor-quality")));

    // Trim from the keyboard: the start handle takes the focus; the arrows step it by a tenth of a second,
    // with Shift by a second; Tab reaches the end handle; Return trims.
    window->resize(1280, 800);
    ASSERT_TRUE(tabTo(QStringLiteral("trim")));
    key(Qt::Key_Space);
    QQuickItem* bar = waitForShown(QStringLiteral("editorTrimBar"), 10000);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QLatin1String("editorTrimStartHandle"); }, 5000)) << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    const double duration = bar->property("end").toDouble();
    ASSERT_GT(duration, 1.5);
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
    key(Qt::Key_Right);
    EXPECT_TRUE(near(bar->property("start").toDouble(), 0.1)) << bar->property("start").toDouble();
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Left);
    EXPECT_TRUE(near(bar->property("start").toDouble(), 1.0)) << bar->property("start").toDouble();
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(near(bar->property("start").toDouble(), 0.0)) << "the start goes no further than the video's";
    key(Qt::Key_Right);
    ASSERT_TRUE(tabTo(QStringLiteral("editorTrimEndHandle"), 3));
    EXPECT_TRUE(ringShown(focused()));
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(near(bar->property("end").toDouble(), duration - 1.0)) << bar->property("end").toDouble();
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(QStringLiteral("editor-trim")));
    // Once back on the toolbar, the keyboard rests on an enabled button for as long as the trim is applied
    // (Trim is disabled meanwhile), never on no control.
    QStringList restedOn;
    bool onToolbar = false;
    auto watch = std::make_unique<QObject>();
    QObject::connect(window, &QQuickWindow::activeFocusItemChanged, watch.get(), [&] {
        QQuickItem* at = focused();
        const bool button = at && at->parentItem() && at->parentItem()->objectName() == QLatin1String("editorToolbarButtons");
        onToolbar = onToolbar || button;
        // Where the keyboard stays, not where it passes on its way: looked at once what was posted meanwhile
        // (the window's own moves of the focus) has been delivered.
        if (onToolbar && !(button && at->isEnabled()))
            QTimer::singleShot(100, watch.get(), [&, at = QPointer<QQuickItem>(at)] {
                QMetaObject::invokeMethod(
                    watch.get(),
                    [&, at] {
                        if (focused() == at)
                            restedOn << (at ? QString::fromLatin1(at->metaObject()->className()) + QLatin1Char(':') + at->objectName()
                                            : QStringLiteral("(none)"));
                    },
                    Qt::QueuedConnection);
            });
    });
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->lumaveilEditor().hasBeenTrimmed.value(); }, 60000)) << "Return did not trim";
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("editorTrimBar")) == nullptr; }, 10000));
    const QStringList toolbar{QStringLiteral("trim"), QStringLiteral("undo"), QStringLiteral("editorBrowseButton")};
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolbar.contains(focusedName()) && focused()->isEnabled(); }, 10000))
        << (focused() ? focused()->metaObject()->className() : "(none)") << " " << focusedName().toStdString();
    EXPECT_TRUE(ringShown(focused()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("trim"))->isEnabled(); }, 30000));
    watch.reset();
    EXPECT_TRUE(restedOn.isEmpty()) << restedOn.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(toolbar.contains(focusedName()) && ringShown(focused())) << focusedName().toStdString();

    // Escape closes the trimming controls without trimming.
    ASSERT_TRUE(tabTo(QStringLiteral("trim")));
    key(Qt::Key_Space);
    ASSERT_NE(waitForShown(QStringLiteral("editorTrimBar"), 10000), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QLatin1String("editorTrimStartHandle"); }, 5000)) << focusedName().toStdString();
    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("editorTrimBar")) == nullptr; }, 10000)) << "Escape left the trimming open";

    // Trim and Cancel clicked with the pointer, the keyboard elsewhere: no ring comes up on the toolbar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("trim"))->isEnabled(); }, 30000));
    window->contentItem()->forceActiveFocus(Qt::OtherFocusReason);
    click(item(QStringLiteral("trim")));
    ASSERT_NE(waitForShown(QStringLiteral("editorTrimCancelButton"), 10000), nullptr);
    click(item(QStringLiteral("editorTrimCancelButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("editorTrimBar")) == nullptr; }, 10000)) << "Cancel left the trimming open";
    const QStringList buttons{
        QStringLiteral("editorRemoveButton"), QStringLiteral("editorBrowseButton"), QStringLiteral("trim"), QStringLiteral("undo")};
    // Where the focus ends once what the close posted has been delivered and drawn.
    QCoreApplication::processEvents();
    QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
    window->update();
    EXPECT_TRUE(drawn.wait(5000));
    for (const QString& name : buttons)
        EXPECT_FALSE(ringShown(item(name))) << "the clicks left a ring on " << name.toStdString();
}

} // namespace
