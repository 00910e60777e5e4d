/*
 * Loads the library page into a QML test harness and checks it through mouse and key events, model
 * state and grabbed pixels. The fixture puts a test world's services and a fake player factory
 * into process-wide slots before a page is loaded, and takes them out again after the test. A
 * typical case adds rows, loads the page, waits for its tiles, acts, and then polls with
 * QTest::qWaitFor, since loading, animation and deletion need the event loop to run. Cases that go
 * through several themes and sizes build a harness of their own per round. One test leaves the
 * page out and counts the engines a bare LocalPreviewPlayer makes and gives back.
 */
#include "Lumaveil/App/tests/LibraryTestSupport.h"
#include "Lumaveil/App/tests/AppTestSupport.h"

#include "Lumaveil/App/Library/LibraryPreviewPlayers.h"
#include "Lumaveil/App/Library/LibraryQuickLookModel.h"
#include "Lumaveil/Playback/PlaybackSpeedPreferences.h"
#include "Lumaveil/Playback/PreparedWallpaperPreview.h"
#include "Lumaveil/Playback/VideoView.h"
#include "Platform/Media/PlayerBackendFake.h"
#include "Platform/Media/VideoRenderItem.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniFoundation/Bundle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <functional>

using namespace lumaveil;
using namespace lumaveil::librarytest;

namespace {

// Members are destroyed in reverse order, so the harness with its QML goes before the world whose
// services and library the page works on. Keep the world declared first.
struct LibraryViewFixture : ::testing::Test {
    LibraryWorld world;
    tovrani::QuickHarness harness;

    void SetUp() override
    {
        // Rows made by addRow have no thumbnail file.
        harness.qmlWarnings().expect(QRegularExpression(QStringLiteral("Cannot read image .*/Library/Thumbnails/")));
        // The services are a local copy that is changed and then installed, so a test that needs
        // another service has to install a full set again before it calls load().
        LibraryServices services = world.services();
        // Wraps the video's URL directly in a prepared preview and finishes without suspending, so
        // the inspector gets its preview without any real preparation work.
        services.preparePreview = [](QUrl video) -> tovrani::Task<std::shared_ptr<PreparedWallpaperPreview>> {
            co_return PreparedWallpaperPreview::make(video);
        };
        LibraryServices::install(services);
        // Players made from here on get a fake backend, so clips that don't exist on disk can
        // still be "played". A test that needs real frames has to swap this factory out for a
        // while.
        LibraryPlayerBackends::setFactory([] { return std::make_unique<platform::PlayerBackendFake>(); });
        // Fixes the light theme so that colours read from grabs don't depend on the desktop's
        // setting.
        tovrani::Theme::shared()->setForcedDark(false);
    }
    void TearDown() override
    {
        // Services, player factory and forced theme are process-wide, so whatever a test leaves
        // behind would leak into the next one. This also cleans up when an ASSERT has ended the
        // test body early.
        LibraryServices::install(std::nullopt);
        LibraryPlayerBackends::setFactory({});
        tovrani::Theme::shared()->setForcedDark(std::nullopt);
    }

    // The bundled default (its large thumbnail from the build tree) and a downloaded demo item.
    void addDefaultAndDemo()
    {
        // The dates are in milliseconds: the default item is 86,400,000 ms, one day, older than
        // the demo item.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        world.addRow(Library::defaultLumaveilIdentifier, "Petals", now - 86400000);
        const QString petals = tovrani::Bundle::main().resourceDirectory() + "/petals/" + Library::defaultLumaveilIdentifier + "-large.heic";
        // QFile::copy doesn't create missing directories, so the thumbnail's folder has to exist
        // first. The demo's picture saved further down relies on a thumbnails folder too.
        QDir().mkpath(QFileInfo(world.library->thumbnailURL(Library::defaultLumaveilIdentifier)).absolutePath());
        QFile::copy(petals, world.library->thumbnailURL(Library::defaultLumaveilIdentifier));
        Lumaveil demo = world.addRow("demo-aurora", "Aurora Over the Fjord", now, true, QStringLiteral("demo-aurora"));
        demo.width = 3840;
        demo.height = 2160;
        demo.duration = 42;
        demo.fileSize = 48200000;
        demo.details = QStringLiteral("Green curtains of light over a still fjord.");
        demo.tags = QStringLiteral("aurora,night,landscape");
        // The fields above were set on a local value, so they reach the page only through this
        // save. The render test later looks for the resolution fact and the "aurora" tag that come
        // from them.
        world.store.saveLumaveil(demo);
        QImage image(640, 400, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 640, 400);
        gradient.setColorAt(0, QColor(10, 40, 80));
        gradient.setColorAt(1, QColor(40, 200, 140));
        painter.fillRect(image.rect(), gradient);
        // The painter has to let go of the image before the image is saved; ending it here
        // finishes the drawing while both are still in scope.
        painter.end();
        const QString jpg = world.library->thumbnailsUrl() + "/demo-aurora.jpg";
        image.save(jpg);
    }

    QObject* load(QSize size = {1280, 800})
    {
        // The services and rows should be in place by now, because the page starts to work with
        // them once it is loaded.
        QObject* root = harness.loadModule("Lumaveil.App", "LibraryView", {}, size);
        // EXPECT is used because gtest's ASSERT macros need a function returning void. Callers
        // wrap the call in ASSERT_TRUE(load()) to stop on a null root.
        EXPECT_TRUE(root) << harness.errors().toStdString();
        return root;
    }
    // Valid only after load(), since it reads the model from the harness's root item.
    LibraryPageModel* page() const { return harness.rootItem()->property("model").value<LibraryPageModel*>(); }
    QQuickItem* tile(const QString& id) const { return harness.find<QQuickItem>("libraryTile_" + id); }
    // Takes the middle across but a third of the way down, in scene coordinates: an item 200 by
    // 240 gives the local point (100, 80). The position is that of the moment, so call it again
    // after anything that may move the item.
    QPoint centre(QQuickItem* item) const { return item->mapToScene(QPointF(item->width() / 2, item->height() / 3)).toPoint(); }
    bool tilesShown(const QStringList& ids) const
    {
        // Looks each tile up again on every poll, because a tile may not exist yet when the wait
        // starts. The wait ends when all ids are shown in the same poll, or with false after 5
        // seconds.
        return QTest::qWaitFor(
            [&] {
                for (const QString& id : ids) {
                    QQuickItem* item = tile(id);
                    if (!item || !tovrani::QuickHarness::isShown(item))
                        return false;
                }
                return true;
            },
            5000);
    }
    void saveGrab(const QString& name)
    {
        // The grab is made and checked on every run; the file is written only when the environment
        // variable names a folder, so ordinary runs leave nothing on disk.
        const QImage image = harness.grab();
        EXPECT_FALSE(image.isNull());
        const QByteArray dir = qgetenv("LUMAVEIL_RENDER_OUTPUT");
        if (!dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }
};

TEST_F(LibraryViewFixture, ClicksModifierClicksArrowsSpaceAndEscape)
{
    // Falling dates give the tiles a fixed order, newest first: t0 has 10000 and t5 has 9995. The
    // range and arrow checks below depend on that order.
    for (int i = 0; i < 6; ++i)
        world.addRow(QStringLiteral("t%1").arg(i), QStringLiteral("Tile %1").arg(i), 10000 - i);
    ASSERT_TRUE(load());
    ASSERT_TRUE(tilesShown({"t0", "t1", "t2", "t3"}));
    LibraryPageModel* model = page();

    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre(tile("t1")));
    EXPECT_EQ(model->selectionState().selectedIds(), QSet<QString>({"t1"}));
    // The inspector appears with the first selection. Waiting for it lets the layout change before
    // the next click works out where its tile is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tovrani::QuickHarness::isShown(harness.find<QQuickItem>("libraryInspector")); }, 3000));
    // The plain click on t1 set the anchor, so Shift extends the selection from there through t3
    // and takes in t2, which was not clicked.
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::ShiftModifier, centre(tile("t3")));
    EXPECT_EQ(model->selectionState().selectedIds(), QSet<QString>({"t1", "t2", "t3"}));
    // Control toggles one tile and leaves the others, so t2 drops out of the range and t1 and t3
    // stay.
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::ControlModifier, centre(tile("t2")));
    EXPECT_EQ(model->selectionState().selectedIds(), QSet<QString>({"t1", "t3"}));

    // Arrows from the remembered item (t3).
    QTest::keyClick(harness.window(), Qt::Key_Right);
    // The arrow replaces the whole selection instead of adding to it: from {t1, t3} it goes to
    // {t4}, the tile after t3, even though t2 was the last one clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->selectionState().selectedIds() == QSet<QString>({"t4"}); }, 2000));

    // Space opens quick look on the inspector's item; Escape closes it.
    QTest::keyClick(harness.window(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isQuickLookOpen(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tovrani::QuickHarness::isShown(harness.find<QQuickItem>("libraryQuickLookCard")); }, 2000));
    EXPECT_EQ(harness.find<QQuickItem>("libraryQuickLookTitle")->property("text"), "Tile 4");
    // The page behind quick look is dimmed to an opacity of 0.4. The small tolerance and the
    // polling allow for a fade still on its way there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(tile("t0")->opacity() - 0.4) < 0.01; }, 2000));
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isQuickLookOpen(); }, 2000));
    // Escape with nothing open passes through (nothing changes).
    QTest::keyClick(harness.window(), Qt::Key_Escape);
    // Closing quick look and the extra Escape must both leave the selection alone, so t4 is still
    // the one selected.
    EXPECT_EQ(model->selectionState().selectedIds(), QSet<QString>({"t4"}));
}

// The page's grid is the unified grid: at a 290-point grid (a 600-point page) it has two columns, a
// scroll request centres the item with animation and clears itself, the standard refresh key reloads,
// and an empty section shows its empty state only once the first load has ended.
TEST_F(LibraryViewFixture, TheGridIsTheUnifiedGridWithItsColumnsCentredScrollRefreshAndEmptyState)
{
    // Thirty items in two columns make 15 rows. Item t15 sits in row 7 counted from 0, far enough
    // from both ends for the grid to be able to centre it.
    for (int i = 0; i < 30; ++i)
        world.addRow(QStringLiteral("t%1").arg(i), QStringLiteral("Tile %1").arg(i), 10000 - i);
    ASSERT_TRUE(load({600, 800}));
    LibraryPageModel* model = page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->shownItems().size() == 30; }, 5000));
    // The column count follows from the laid-out width, so it is polled rather than read right
    // after loading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->columnCount() == 2; }, 2000)) << model->columnCount();
    auto* gridPage = harness.find<QQuickItem>("libraryGridPage");
    auto* grid = harness.find<QQuickItem>("libraryGrid");
    ASSERT_TRUE(gridPage && grid);
    EXPECT_DOUBLE_EQ(gridPage->property("cellWidth").toDouble(), 150) << "(290 + 10) / 2";

    // Scroll requests (the arrows make them) centre the tile, animated; the request is cleared at once.
    const double before = grid->property("contentY").toDouble();
    // No events are processed between this call and the two checks after it. They therefore see
    // the state at the moment of the request: the target already cleared, and the content not yet
    // moved because the animation needs the event loop.
    model->quickLookState().setScrollTargetId(QStringLiteral("t15"));
    EXPECT_EQ(gridPage->property("scrollTarget").toString(), QString());
    EXPECT_DOUBLE_EQ(grid->property("contentY").toDouble(), before) << "the scroll jumped";
    // Distance in points between the tile's middle and the middle of the grid's viewport. Mapping
    // to the grid itself takes the scroll offset into account, so a tile middle at 400 in a grid
    // 800 high gives 0.
    const auto offCentre = [&] {
        QQuickItem* tile = this->tile(QStringLiteral("t15"));
        // The grid makes tiles only near the visible part, so t15 may not exist until the scroll
        // gets close. The huge value keeps the wait going in the meantime.
        if (!tile)
            return 1e9;
        const QPointF middle = tile->mapToItem(grid, QPointF(tile->width() / 2, tile->height() / 2));
        return std::abs(middle.y() - grid->height() / 2);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return offCentre() < 1; }, 3000)) << offCentre();

    // F5 reloads the section.
    {
        // The capture has to begin before the key press, or the refresh line could be logged
        // before anyone listens.
        platform::ScopedLogCapture capture;
        // Keyboard shortcuts are matched in the active window, so F5 is sent only after activation
        // has been confirmed.
        harness.window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(harness.window()));
        QTest::keyClick(harness.window(), Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return anyContains(messages(capture), "[LibraryData] refresh section=All"); }, 3000));
    }

    // An empty section: its empty state once its load has ended.
    model->setSection(int(LibrarySection::favorites));
    // Both conditions are needed in the same poll: the empty state must not count while the
    // section is still loading. The long message is there to tell a stuck load from a grid that is
    // refreshing or scrolled away.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !model->isLoading() && tovrani::QuickHarness::isShown(harness.find<QQuickItem>("unifiedGridEmptyState")); }, 5000))
        << "loading " << model->isLoading() << " empty state "
        << gridPage->property("gridModel").value<QObject*>()->property("showsEmptyState").toBool() << " refreshing "
        << gridPage->property("gridModel").value<QObject*>()->property("isRefreshing").toBool() << " contentY "
        << grid->property("contentY").toDouble() << " originY " << grid->property("originY").toDouble();
    EXPECT_EQ(harness.find<QQuickItem>("emptyStateTitle")->property("text"), "No Favorites Yet");
}

// The inspector's speed row: its tooltip and accessible name, and the arrow keys stepping the stored
// speed by a quarter without snapping, clamped, and kept from the grid's own arrow keys.
TEST_F(LibraryViewFixture, TheSpeedRowExplainsItselfAndItsArrowsStepTheStoredSpeed)
{
    // Shares the world's settings suite, so the test can read back through this object what the
    // slider stores for a wallpaper.
    PlaybackSpeedPreferences speeds(*world.suite);
    LibraryServices services = world.services();
    // The install below replaces the whole set made in SetUp, so the preview stub has to be given
    // again along with the speed preferences.
    services.preparePreview = [](QUrl video) -> tovrani::Task<std::shared_ptr<PreparedWallpaperPreview>> {
        co_return PreparedWallpaperPreview::make(video);
    };
    services.speedPreferences = &speeds;
    LibraryServices::install(services);
    for (int i = 0; i < 3; ++i)
        world.addRow(QStringLiteral("t%1").arg(i), QStringLiteral("Tile %1").arg(i), 10000 - i);
    ASSERT_TRUE(load());
    ASSERT_TRUE(tilesShown({"t0", "t1", "t2"}));
    LibraryPageModel* model = page();
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre(tile("t1")));
    // Assigned inside the polling lambda, so after the wait it holds the slider found by the last,
    // successful lookup.
    QQuickItem* slider = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tovrani::QuickHarness::isShown(slider = harness.find<QQuickItem>("libraryInspectorSpeedSlider")); }, 5000));

    QQuickItem* row = harness.find<QQuickItem>("libraryInspectorSpeedControl");
    ASSERT_NE(row, nullptr);
    // ToolTip and Accessible are attached properties, which QObject::property can't reach by name.
    // QQmlProperty resolves them with the imports of the item's own QML context.
    EXPECT_EQ(QQmlProperty(row, QStringLiteral("ToolTip.text"), qmlContext(row)).read().toString(),
        QStringLiteral("Saved for this wallpaper on this computer. Choose 1× for normal speed. Applies to the desktop; lock screen and screensaver "
                       "keep their original speed."));
    EXPECT_EQ(QQmlProperty(slider, QStringLiteral("Accessible.name"), qmlContext(slider)).read().toString(), QStringLiteral("Desktop speed"));

    // Tab as the reason marks the focus as coming from the keyboard, which is what the check for a
    // visible focus ring at the end relies on.
    slider->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(slider->hasActiveFocus());
    EXPECT_TRUE(model->inspector()->speedFocused());
    // Each step starts from the result of the one before unless it stores a speed first. The run
    // goes from 1.0 to 1.25 and 1.5, stays at 1.5 on the next Up, then returns to 1.25 and 1.0. A
    // stored 1.1 becomes 1.35 without snapping; a stored 0.6 would be 0.35 and is held at 0.5,
    // where Down leaves it.
    const struct {
        std::optional<double> stored;
        Qt::Key key;
        double expected;
    } steps[] = {
        {std::nullopt, Qt::Key_Right, 1.25},
        {std::nullopt, Qt::Key_Up, 1.5},
        {std::nullopt, Qt::Key_Up, 1.5},
        {std::nullopt, Qt::Key_Down, 1.25},
        {std::nullopt, Qt::Key_Left, 1.0},
        // A stored speed off the quarters is stepped as it is.
        {1.1, Qt::Key_Right, 1.35},
        {0.6, Qt::Key_Left, 0.5},
        {std::nullopt, Qt::Key_Down, 0.5},
    };
    for (const auto& step : steps) {
        if (step.stored)
            speeds.setSpeed(*step.stored, QStringLiteral("t1"));
        QTest::keyClick(harness.window(), step.key);
        // Read straight after the key with no wait, so the arrow has to store the new speed while
        // the key event is handled.
        EXPECT_DOUBLE_EQ(speeds.speed(QStringLiteral("t1")), step.expected) << QKeySequence(step.key).toString().toStdString();
    }
    // The grid never saw the arrows: the selection stayed.
    EXPECT_EQ(model->selectionState().selectedIds(), QSet<QString>({"t1"}));
    // Comes after all the arrow keys, so it also shows that the slider kept the focus through
    // them.
    EXPECT_TRUE(tovrani::QuickHarness::isShown(tovrani::QuickHarness::findItem(slider, "focusRing")));
}

TEST_F(LibraryViewFixture, MultiSelectionDeleteThroughItsConfirmation)
{
    for (int i = 0; i < 3; ++i)
        world.addRow(QStringLiteral("d%1").arg(i), QStringLiteral("Delete me %1").arg(i), 10000 - i);
    ASSERT_TRUE(load());
    ASSERT_TRUE(tilesShown({"d0", "d1", "d2"}));
    // Tiles get their menu with the card, once the thumbnail is known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile("d1")->property("tile").value<QObject*>()->property("hasThumbnail").toBool(); }, 3000));
    // Selects d0 and extends to d1. The right-click that follows lands on a selected tile and must
    // keep the pair, which is why the menu entry counts 2.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre(tile("d0")));
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::ShiftModifier, centre(tile("d1")));
    QTest::mouseClick(harness.window(), Qt::RightButton, {}, centre(tile("d1")));
    QQuickItem* deleteItem = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The entry may be missing or still hidden in early polls, so it is looked up again
            // each time and kept for the checks after the wait.
            deleteItem = harness.find<QQuickItem>("libraryMenu_deleteSelected");
            return deleteItem && tovrani::QuickHarness::isShown(deleteItem);
        },
        3000));
    EXPECT_EQ(deleteItem->property("text"), "Delete 2 Lumaveils…");
    // A menu that is still opening ignores the click: press again while the entry shows.
    QPointer<QQuickItem> entry(deleteItem);
    // Not started yet, so the first click goes out at once; later ones wait more than 400 ms after
    // the previous click.
    QElapsedTimer sinceClick;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Tested before clicking, so no further click is sent once the confirmation is
            // waiting.
            if (world.dialogs.waitingCount() >= 1)
                return true;
            // The entry is held by a QPointer and can turn null if the menu destroys it after a
            // click, so it is tested before use in every poll.
            if (entry && tovrani::QuickHarness::isShown(entry) && (!sinceClick.isValid() || sinceClick.elapsed() > 400)) {
                QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre(entry));
                sinceClick.start();
            }
            return false;
        },
        5000));
    // Exactly one: the repeated clicks must not have queued a second confirmation.
    EXPECT_EQ(world.dialogs.waitingCount(), 1);
    EXPECT_EQ(world.dialogs.alerts().last().messageText, "Delete 2 Lumaveils?");
    // Answers with button 0, the one that confirms: the two ids are then expected in the deleted
    // list, in the order d0, d1.
    world.dialogs.answerAlert(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.deleted == QStringList({"d0", "d1"}); }, 5000));
    // The deleted rows leave the grid in place; their tiles go back to the reuse pool (culled, not drawn).
    auto* grid = harness.find<QQuickItem>("libraryGrid");
    // Asks the grid for the tile it holds at an index. The result stays null when there is none,
    // as expected for index 1 after the deletion.
    auto cellAt = [&](int index) {
        QQuickItem* cell = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, index));
        return cell;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->property("count").toInt() == 1; }, 5000));
    // The last remaining item must have moved up to index 0. The count alone would not show a
    // stale tile left at index 1 or the wrong item at index 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cellAt(0) && cellAt(0)->property("itemId") == "d2" && !cellAt(1); }, 5000));
}

TEST_F(LibraryViewFixture, TheMenuOpensOnEveryRightClickAndShowsAmpersandsInNames)
{
    // Menus in Qt take a single ampersand in a text as the mark for a shortcut letter, so a name
    // used unchanged would lose it. This name makes that visible.
    world.playlists.push_back(Playlist::make(QStringLiteral("Rock & Roll"), {}));
    for (int i = 0; i < 2; ++i)
        world.addRow(QStringLiteral("m%1").arg(i), QStringLiteral("Menu %1").arg(i), 10000 - i);
    ASSERT_TRUE(load());
    ASSERT_TRUE(tilesShown({"m0", "m1"}));
    // Opens the menu on one tile, then another, then the first again, so the second and third
    // rounds run with a menu and submenu that were already built.
    for (const QString& id : {QStringLiteral("m0"), QStringLiteral("m1"), QStringLiteral("m0")}) {
        SCOPED_TRACE(id.toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return tile(id)->property("tile").value<QObject*>()->property("hasThumbnail").toBool(); }, 3000));
        // One right-click opens the menu, also after an earlier one built the "Add to Playlist" submenu.
        QTest::mouseClick(harness.window(), Qt::RightButton, {}, centre(tile(id)));
        QQuickItem* entry = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                entry = harness.find<QQuickItem>("libraryMenu_delete");
                return entry && tovrani::QuickHarness::isShown(entry);
            },
            3000))
            << "the menu did not open";
        auto* menu = harness.find<QObject>("libraryContextMenu");
        // Checks that the menu belongs to the tile clicked in this round and not to the one from
        // the round before.
        EXPECT_EQ(menu->property("itemId").toString(), id);
        // The "Add to Playlist" entry opens its submenu, which shows the playlist's name as it is.
        QQuickItem* submenuEntry = nullptr;
        // A std::function, because a plain lambda can't call itself by name. It starts at the
        // window's content item, since popups are not children of the tile that opened them. If
        // several entries match, the last one visited wins.
        std::function<void(QQuickItem*)> findEntry = [&](QQuickItem* node) {
            if (node->inherits("QQuickMenuItem") && node->property("text").toString() == QLatin1String("Add to Playlist")
                && tovrani::QuickHarness::isShown(node))
                submenuEntry = node;
            for (QQuickItem* child : node->childItems())
                findEntry(child);
        };
        findEntry(harness.window()->contentItem());
        ASSERT_NE(submenuEntry, nullptr);
        // Moves the pointer onto the entry before pressing, as a user would, so the menu sees a
        // hover ahead of the click.
        QTest::mouseMove(harness.window(), centre(submenuEntry));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre(submenuEntry));
        QQuickItem* playlist = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                playlist = harness.find<QQuickItem>("libraryMenu_addToPlaylist");
                return playlist && tovrani::QuickHarness::isShown(playlist);
            },
            3000))
            << "the submenu did not open";
        EXPECT_TRUE(apptest::drawsLabel(playlist, QStringLiteral("Rock & Roll")));
        // The next round right-clicks a tile, so this menu has to be fully gone first; otherwise
        // the click could land on the open menu or find this round's entry.
        QMetaObject::invokeMethod(menu, "close");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000));
    }
}

// The opacity an item is drawn with (its own times its ancestors').
double drawnOpacity(const QQuickItem* item)
{
    double opacity = 1;
    // Qt multiplies opacity down the tree, so an item at 0.5 in a parent at 0.5 is drawn at 0.25.
    // A null item skips the loop and gives 1, so callers check for null themselves.
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// Every tile's thumbnail decoded and drawn at full opacity.
bool tilesSettled(tovrani::QuickHarness& harness, const QStringList& ids)
{
    return QTest::qWaitFor(
        [&] {
            // An empty list of ids counts as settled at once.
            for (const QString& id : ids) {
                auto* tile = harness.find<QQuickItem>("libraryTile_" + id);
                auto* image = tile ? tovrani::QuickHarness::findItem(tile, "libraryTileImage") : nullptr;
                // Status 1 is Image.Ready. The opacity is taken from the tile upwards, so a fade
                // on the tile or on one of its ancestors keeps the wait going and a grab made
                // afterwards is not caught halfway.
                if (!image || image->property("status").toInt() != 1 || std::abs(drawnOpacity(tile) - 1) > 0.001)
                    return false;
            }
            return true;
        },
        5000);
}

// The tile draws its badge, its hover veil and its selection itself: a missing video with a record id
// shows the white badge (its tooltip made while the pointer is over it), the pointer darkens the
// thumbnail, a selected tile has the accent border outside the black ring.
TEST_F(LibraryViewFixture, TileDrawsTheBadgeTheHoverVeilAndTheSelection)
{
    world.addRow("plain", "Plain", 20000);
    world.addRow("missing", "Missing", 10000, false, QStringLiteral("r-missing"));
    // A flat mid-grey thumbnail makes anything drawn over it measurable: white for the badge,
    // darker for the veil. JPEG is lossy, which is one reason why the pixel checks allow a
    // tolerance.
    QImage grey(320, 200, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    QDir().mkpath(world.library->thumbnailsUrl());
    for (const char* id : {"plain", "missing"})
        ASSERT_TRUE(grey.save(world.library->thumbnailsUrl() + "/" + id + ".jpg", "JPG", 95));
    ASSERT_TRUE(load());
    ASSERT_TRUE(tilesSettled(harness, {"plain", "missing"}));
    QQuickItem* plain = tile("plain");
    QQuickItem* missing = tile("missing");
    // The scene position is used directly as a pixel position in the grab, which assumes one image
    // pixel per point.
    auto scenePoint = [](QQuickItem* item, QPointF local) { return item->mapToScene(local).toPoint(); };
    auto badgeCentre = [&](QQuickItem* item) { return scenePoint(item, item->property("badgeRect").toRectF().center()); };
    // The thumbnail begins at the inset inside the tile, so the inset is added on both axes. With
    // an inset of 6, a width of 200 and a height of 120 the local point is (106, 66).
    auto thumbnailCentre = [&](QQuickItem* item) {
        const double inset = item->property("inset").toDouble();
        return scenePoint(
            item, QPointF(inset + item->property("tileWidth").toDouble() / 2, inset + item->property("thumbnailHeight").toDouble() / 2));
    };
    auto grey128 = [](QRgb pixel) { return std::abs(qRed(pixel) - 128) < 12 && std::abs(qBlue(pixel) - 128) < 12; };

    // The share of white pixels in a tile's badge square.
    auto whiteInBadge = [&](const QImage& image, QQuickItem* item) {
        const QRectF r = item->property("badgeRect").toRectF();
        int white = 0;
        int all = 0;
        // Samples the middle of each one-point cell, so a badge square of 20 by 20 gives 400
        // samples.
        for (double y = r.top() + 0.5; y < r.bottom(); y += 1) {
            for (double x = r.left() + 0.5; x < r.right(); x += 1) {
                // Nearly white counts as white, so slightly softened pixels inside the badge are
                // included while the grey of 128 is far below the limit.
                white += qGray(image.pixel(scenePoint(item, QPointF(x, y)))) > 240 ? 1 : 0;
                ++all;
            }
        }
        // The lower bound of 1 avoids a division by zero when the badge rectangle is empty; the
        // share is then 0.
        return double(white) / std::max(1, all);
    };
    QImage image = harness.grab();
    EXPECT_GT(whiteInBadge(image, missing), 0.3) << "the badge on the missing video";
    EXPECT_EQ(whiteInBadge(image, plain), 0) << "no badge on a present file";
    EXPECT_TRUE(grey128(image.pixel(badgeCentre(plain))));
    EXPECT_TRUE(grey128(image.pixel(thumbnailCentre(plain))));

    // Keeps the pointer at a point until the condition holds. The veil check that follows expects
    // red near 90, because 30 % black over 128 leaves 128 × 0.7 = 89.6.
    const auto hoverUntil = [&](QPoint at, const std::function<bool()>& holds) {
        return tovrani::QuickHarness::hoverUntil(harness.window(), at, holds);
    };

    // Hover: the veil (30 % black).
    ASSERT_TRUE(hoverUntil(thumbnailCentre(plain),
        [&] { return plain->property("isHovered").toBool() && std::abs(qRed(harness.grab().pixel(thumbnailCentre(plain))) - 90) < 12; }));
    // The pointer is over a tile without a badge, so the tooltip's item must not have been made
    // yet.
    EXPECT_FALSE(harness.find<QQuickItem>("libraryDownloadBadge"));

    // Over the badge: its tooltip's item.
    ASSERT_TRUE(hoverUntil(badgeCentre(missing), [&] { return missing->property("isBadgeHovered").toBool(); }));
    // Moving on to the other tile must also end the hover on the first one, or its veil would
    // stay.
    EXPECT_FALSE(plain->property("isHovered").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.find<QQuickItem>("libraryDownloadBadge") != nullptr; }, 3000));

    // Selected: the accent border (3 points) outside the black ring (6 points).
    page()->tapItem("plain");
    // The samples are taken on the left edge at half the thumbnail's height, away from the
    // corners. At 1.5 points in, the first lies in the middle of the 3-point accent border; at 4.5
    // the second lies between that border and the 6-point mark, on the black.
    const double inset = plain->property("inset").toDouble();
    const double middle = inset + plain->property("thumbnailHeight").toDouble() / 2;
    const QColor accent = tovrani::Theme::shared()->controlAccentColor();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage selected = harness.grab();
            const QColor edge = selected.pixelColor(scenePoint(plain, QPointF(inset + 1.5, middle)));
            const QColor ring = selected.pixelColor(scenePoint(plain, QPointF(inset + 4.5, middle)));
            // Red and blue are compared with the theme's accent, and the ring must be nearly
            // black: its brightness has to be below 30 out of 255.
            return std::abs(edge.red() - accent.red()) < 20 && std::abs(edge.blue() - accent.blue()) < 20 && ring.value() < 30;
        },
        3000));
    saveGrab("library-tile-states");
}

TEST_F(LibraryViewFixture, RendersLightAndDarkWideAndNarrowWithSelectionEmptyFavoritesAndQuickLook)
{
    addDefaultAndDemo();
    // The quick look plays the bundled default's large clip on mpv, as the application does.
    platform::VideoRenderItem::useOpenGL();
    const QString clip = tovrani::Bundle::main().resourceDirectory() + "/petals/" + Library::defaultLumaveilIdentifier + "-preview-large.mov";
    const QString largePreview = world.library->largePreviewURL(Library::defaultLumaveilIdentifier);
    // The clip is copied to where the library looks for its large preview, and QFile::copy needs
    // that folder to exist.
    QDir().mkpath(QFileInfo(largePreview).absolutePath());
    ASSERT_TRUE(QFile::copy(clip, largePreview)) << largePreview.toStdString();
    const QByteArray out = qgetenv("LUMAVEIL_RENDER_OUTPUT");
    auto save = [&](const QImage& image, const QString& name) {
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        if (!out.isEmpty())
            image.save(QString::fromLocal8Bit(out) + "/" + name + ".png");
    };
    struct Layout {
        QSize size;
        const char* name;
        int columns;
    };
    // The same two items are rendered at both widths; the last number is the column count expected
    // there, 6 at 1280 points and 2 at 640.
    const Layout layouts[] = {{{1280, 800}, "library", 6}, {{640, 800}, "library-narrow", 2}};
    for (const Layout& layout : layouts) {
        for (const bool dark : {false, true}) {
            // Set before the page is loaded, so the page is built in the theme that is being
            // rendered.
            tovrani::Theme::shared()->setForcedDark(dark);
            const QString suffix = dark ? "-dark" : "-light";
            // A new harness per round gives a new page and model. The fixture's helpers page() and
            // tile() read the fixture's own harness, which is not loaded here, so lookups go
            // through this one.
            tovrani::QuickHarness local;
            QObject* root = local.loadModule("Lumaveil.App", "LibraryView", {}, layout.size);
            ASSERT_TRUE(root) << local.errors().toStdString();
            auto* model = root->property("model").value<LibraryPageModel*>();
            ASSERT_TRUE(QTest::qWaitFor([&] { return model->shownItems().size() == 2; }, 5000));
            EXPECT_EQ(model->columnCount(), layout.columns) << layout.name;
            model->tapItem("demo-aurora");
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    auto* title = local.find<QQuickItem>("libraryInspectorTitle");
                    QQuickItem* picture = tovrani::QuickHarness::findItem(local.find<QQuickItem>("libraryInspectorPreview"), "cardImage");
                    // The title shows that the inspector has moved to the tapped item, and status
                    // 1 (Image.Ready) that its picture is decoded. Both are needed before the
                    // grab.
                    return title && title->property("text") == "Aurora Over the Fjord" && picture && picture->property("status").toInt() == 1;
                },
                5000));
            ASSERT_TRUE(tilesSettled(local, {Library::defaultLumaveilIdentifier, "demo-aurora"}));
            EXPECT_TRUE(tovrani::QuickHarness::isShown(local.find<QQuickItem>("libraryFact_Resolution")));
            EXPECT_TRUE(tovrani::QuickHarness::isShown(local.find<QQuickItem>("libraryTag_aurora")));
            EXPECT_FALSE(local.find<QQuickItem>("libraryTilePlaceholder")) << "no shimmer once the thumbnails are known";
            save(local.grab(), layout.name + suffix);

            // Sets the fake aside and empties the factory, so that quick look gets the real
            // backend and can present frames. If an ASSERT ends the test before the fake is put
            // back, TearDown clears the factory anyway.
            const LibraryPlayerBackends::Factory fake = LibraryPlayerBackends::factory();
            LibraryPlayerBackends::setFactory({});
            model->quickLookState().setItem(*model->item(Library::defaultLumaveilIdentifier));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    auto* card = local.find<QQuickItem>("libraryQuickLookCard");
                    auto* scrim = local.find<QQuickItem>("libraryQuickLookScrim");
                    // Waits for the end of the opening animation: the card opaque, the scrim at
                    // 0.55 and the container two levels above the card at full scale. A grab
                    // before that would show a half-open card.
                    return card && tovrani::QuickHarness::isShown(card) && drawnOpacity(card) > 0.99 && std::abs(scrim->opacity() - 0.55) < 0.01
                           && std::abs(card->parentItem()->parentItem()->scale() - 1) < 0.01;
                },
                5000));
            // The clip's first frame is drawn in the card.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    auto* player = local.find<QuickLookPlayer>("libraryQuickLookPlayer");
                    // The video item has to be in the player's own tree and must have presented a
                    // frame; a player that exists but has drawn nothing yet is not enough.
                    auto* video = player && player->video() ? qobject_cast<platform::VideoRenderItem*>(player->video()->videoItem()) : nullptr;
                    return video && video->parentItem() == player && video->presentedFrameCount() > 0;
                },
                30000));
            EXPECT_FALSE(tovrani::QuickHarness::isShown(local.find<QQuickItem>("libraryQuickLookPlaceholder")));
            // The replacement goes into the layout's name: "library-narrow" in the dark theme
            // becomes "library-quicklook-narrow-dark".
            save(local.grab(), QString(layout.name).replace("library", "library-quicklook") + suffix);
            // Put back once the real player has been made and grabbed, so players made after this
            // use the fake again.
            LibraryPlayerBackends::setFactory(fake);
            model->closeQuickLook();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !local.find<QQuickItem>("libraryQuickLookCard"); }, 5000));

            model->setSection(int(LibrarySection::favorites));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    auto* scrim = local.find<QQuickItem>("libraryQuickLookScrim");
                    // The scrim must have disappeared as well, or the last of its fade would
                    // darken the grab of the empty section.
                    return tovrani::QuickHarness::isShown(local.find<QQuickItem>("unifiedGridEmptyState")) && !scrim->isVisible();
                },
                5000));
            // The demo item was tapped earlier in this round, so this shows that the inspector
            // holds no item once the section is empty.
            EXPECT_TRUE(tovrani::QuickHarness::isShown(local.find<QQuickItem>("libraryNoSelection")));
            save(local.grab(), QString(layout.name).replace("library", "library-favorites-empty") + suffix);
            model->setSection(int(LibrarySection::all));
        }
    }
}

} // namespace

// The inspector's bare player: the same URL keeps the running engine, another URL replaces it and starts
// the new clip, hiding pauses and showing plays, an empty URL and the item's end give the engine back.
TEST(LocalPreviewPlayerTest, KeepsTheEngineForTheSameURLReplacesItForAnotherAndPlaysOnlyWhileShown)
{
    // One entry per engine made, in order, so the size counts the engines. The players own them,
    // so a QPointer is used that turns null when an engine is destroyed.
    std::vector<QPointer<platform::PlayerBackendFake>> made;
    LibraryPlayerBackends::setFactory([&made] {
        auto backend = std::make_unique<platform::PlayerBackendFake>();
        backend->info.videoTrackCount = 1;
        made.emplace_back(backend.get());
        return backend;
    });
    // The factory holds a reference to the list above. The guard is declared after the list and
    // therefore runs before the list is destroyed.
    const auto restore = qScopeGuard([] { LibraryPlayerBackends::setFactory({}); });
    const auto settle = [] {
        // Objects passed to deleteLater are not destroyed by this call when no event loop is
        // running around it, so the deferred deletions are sent by hand in the next line.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    {
        tovrani::QuickHarness harness;
        QObject* root = harness.loadData(R"(
            import QtQuick
            import Lumaveil.App
            Item {
                property alias player: player
                LocalPreviewPlayer { id: player; objectName: "localPlayer"; width: 320; height: 180 }
            })");
        ASSERT_TRUE(root) << harness.errors().toStdString();
        // Waits for a drawn frame so that the window is really showing; a player plays only while
        // it is shown.
        ASSERT_TRUE(harness.waitForFrame());
        auto* player = qobject_cast<LocalPreviewPlayer*>(root->property("player").value<QObject*>());
        ASSERT_TRUE(player);
        EXPECT_TRUE(made.empty()) << "no engine without a clip";

        const QUrl first = QUrl::fromLocalFile(QStringLiteral("/clips/first.mov"));
        player->setUrl(first);
        // Checked without a wait: setting the URL makes the engine at once, while the start of
        // playback may come later and is polled.
        ASSERT_EQ(made.size(), 1u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return made[0] && made[0]->playing; }, 5000)) << "a shown player plays at once";
        EXPECT_EQ(made[0]->loadedPath, first.toLocalFile());
        EXPECT_TRUE(made[0]->looping);

        // The same URL again: the running engine stays, not restarted.
        const int seeks = made[0]->seekCount;
        // The counters are taken first because a restarted engine would also report that it is
        // playing; only an extra load or seek would give it away.
        const int loads = made[0]->loadCount;
        player->setUrl(first);
        settle();
        EXPECT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->loadCount, loads);
        EXPECT_EQ(made[0]->seekCount, seeks);
        EXPECT_TRUE(made[0]->playing);

        // Hidden: paused; shown again: plays.
        player->setVisible(false);
        // The engine is paused, not given back: the next check finds the same entry playing again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !made[0]->playing; }, 5000));
        player->setVisible(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return made[0]->playing; }, 5000));

        // Another URL: the old engine is shut down and the new clip plays from its start.
        const QUrl second = QUrl::fromLocalFile(QStringLiteral("/clips/second.mov"));
        player->setUrl(second);
        settle();
        ASSERT_EQ(made.size(), 2u);
        // Either outcome is fine: the engine is already destroyed and its pointer null, or it
        // still exists but has been shut down.
        EXPECT_TRUE(!made[0] || made[0]->shutDown);
        ASSERT_TRUE(QTest::qWaitFor([&] { return made[1] && made[1]->playing; }, 5000));
        EXPECT_EQ(made[1]->loadedPath, second.toLocalFile());
        EXPECT_EQ(made[1]->currentPosition, 0.0);
        EXPECT_EQ(player->url(), second);

        // A player made while hidden waits for its window.
        player->setVisible(false);
        player->setUrl(first);
        settle();
        // The engine is made for the new URL even while the player is hidden, but it must not
        // start until the player is shown.
        ASSERT_EQ(made.size(), 3u);
        EXPECT_FALSE(made[2]->playing);
        player->setVisible(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return made[2]->playing; }, 5000));

        // No clip: the engine is given back; a second teardown changes nothing.
        player->setUrl(QUrl());
        settle();
        EXPECT_TRUE(!made[2] || made[2]->shutDown);
        EXPECT_TRUE(player->url().isEmpty());
        EXPECT_EQ(player->video(), nullptr);
        // The engine is gone already, so this must do nothing. The URL set next makes a fourth
        // engine, which shows that the player can be used again after a teardown.
        player->teardown();
        player->setUrl(second);
        ASSERT_EQ(made.size(), 4u);
    }
    // The harness went out of scope with an engine still in use. Its deletion may be deferred, so
    // events are run before the last entry is checked.
    settle();
    EXPECT_TRUE(!made[3] || made[3]->shutDown) << "the item's end gives its engine back";
}

// Under a window's 52-point title bar (a translucent stand-in here): the section picker, the grid and the
// inspector all start below the bar.
TEST_F(LibraryViewFixture, ThePickerGridAndInspectorStartBelowTheTitleBar)
{
    addDefaultAndDemo();
    // Both themes at both widths; the limits checked below are the same for the four rounds.
    for (const auto& [dark, size] :
        {std::pair{false, QSize(1280, 800)}, {true, QSize(1280, 800)}, {false, QSize(640, 800)}, {true, QSize(640, 800)}}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        tovrani::QuickHarness local;
        // The page fills the whole window and the bar is drawn over it with a higher z, so nothing
        // pushes the content down from outside. The window states the bar's height as topSafeArea,
        // and the page's content has to clear it.
        QObject* window = local.loadData(R"(
import QtQuick
import Tovrani.Core
import Lumaveil.App
Window {
    property real topSafeArea: 52
    property alias page: page
    color: Theme.windowBackgroundColor
    LibraryView { id: page; anchors.fill: parent }
    Rectangle { width: parent.width; height: 52; z: 10; color: Theme.windowBackgroundColor; opacity: 0.5 }
}
)",
            {}, size);
        ASSERT_TRUE(window) << local.errors().toStdString();
        auto* model = window->property("page").value<QObject*>()->property("model").value<LibraryPageModel*>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->shownItems().size() == 2; }, 5000));
        model->tapItem("demo-aurora");
        ASSERT_TRUE(QTest::qWaitFor([&] { return local.find<QQuickItem>("libraryInspectorPreview") != nullptr; }, 5000));
        ASSERT_TRUE(tilesSettled(local, {Library::defaultLumaveilIdentifier, "demo-aurora"}));
        // A missing item is reported by name and then gives -1, which also fails the position
        // checks instead of ending in a null access.
        const auto top = [&](const char* name) {
            QQuickItem* item = local.find<QQuickItem>(name);
            EXPECT_TRUE(item) << name;
            return item ? item->mapToScene(QPointF(0, 0)).y() : -1;
        };
        // The limits are the 52-point bar plus a margin: the picker starts at 62 or lower and the
        // inspector's preview at 68 or lower.
        EXPECT_GE(top("librarySectionPicker"), 52 + 10);
        EXPECT_GE(top("pageTitle"), top("librarySectionPicker") + 20) << "the grid's title is under the picker";
        EXPECT_GE(top("libraryInspectorPreview"), 52 + 16);
        // Unlike its content, the column itself reaches up behind the translucent bar, so its top
        // stays at 0.
        EXPECT_EQ(top("libraryInspectorColumn"), 0) << "the inspector's column runs the window's height";
        const QImage image = local.grab();
        EXPECT_FALSE(image.isNull());
        // Pictures are written only when the variable names a folder, for example as
        // library-titlebar-640-dark.png.
        const QByteArray out = qgetenv("LUMAVEIL_RENDER_OUTPUT");
        if (!out.isEmpty())
            image.save(
                QStringLiteral("%1/library-titlebar-%2-%3.png").arg(QString::fromLocal8Bit(out)).arg(size.width()).arg(dark ? "dark" : "light"));
    }
}
