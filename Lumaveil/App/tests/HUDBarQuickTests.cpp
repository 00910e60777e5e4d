// The now-playing bar in a window: pointer handling of its items, the display-mode panel's closing
// rules, its layout in narrow windows and its renders.
#include "Lumaveil/App/NowPlaying/HUDDisplayMenuModel.h"
#include "Lumaveil/App/tests/NowPlayingTestSupport.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace lumaveil::nowplayingtest;
using tovrani::QuickHarness;

namespace {

// A non-empty LUMAVEIL_RENDER_OUTPUT wins over the build tree's tests/renders; an unset and an
// empty variable both give the default. The directory is created on each call because QImage::save
// does not create missing folders.
QString renderDirectory()
{
    const QByteArray configured = qgetenv("LUMAVEIL_RENDER_OUTPUT");
    const QString dir = configured.isEmpty() ? QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/renders") : QString::fromLocal8Bit(configured);
    QDir().mkpath(dir);
    return dir;
}

// The result is in scene coordinates, which the mouse helpers take as window positions. It holds
// only for the layout at the time of the call, so the tests compute it afresh for each pointer
// event.
QPoint centerOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Whether an image of that name below `from` has loaded.
bool anyLoaded(QQuickItem* from, const QString& name)
{
    // Status 1 is Image.Ready. An item without a status property yields an invalid variant, which
    // converts to 0, so a plain item that happens to bear the name does not count as loaded.
    if (from->objectName() == name && from->property("status").toInt() == 1)
        return true;
    // Follows the visual tree, not QObject ownership, so it also reaches items that a repeater or
    // loader placed there. The search ends at the first loaded match.
    for (QQuickItem* child : from->childItems())
        if (anyLoaded(child, name))
            return true;
    return false;
}

// Scene coordinates let the tests compare edges of items with different parents, such as the
// panel's bottom with the button's top.
QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// In the default 1280 by 800 window the bar spans y 736 to 790. The space above it takes the panel
// and the points the tests use as "off the bar".
const QByteArray barPage = R"(
import QtQuick
import Tovrani.Core
import Lumaveil.App
Rectangle {
    color: Theme.windowBackgroundColor
    HUDBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        height: 54
    }
}
)";

// Two displays per display; the first plays the playlist "Evenings".
struct BarFixture : ::testing::Test {
    // Declared before the harness and so destroyed after it: the QML items must go before the
    // player and playlists they show.
    std::unique_ptr<NowPlayingWorld> world;
    std::unique_ptr<QuickHarness> harness;

    void SetUp() override
    {
        // The order matters: the playlist must exist before its id can go into the queue, and the
        // picture must be on disk before the page asks for it.
        world = std::make_unique<NowPlayingWorld>(individualWith({}));
        world->playlists->create("Evenings");
        // A thumbnail to show: a small two-tone picture.
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 170));
        for (int y = 100; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                picture.setPixelColor(x, y, QColor(230, 140, 60));
        const QString thumbnail = world->dir.filePath("a.png");
        picture.save(thumbnail);
        // Only the first item gets a real picture. Item "b" keeps the fixture's thumbnail address,
        // which leads to the warning that load() expects.
        PlayerQueue queue = queueOf({"a", "b"});
        queue.items[0].thumbnailUrl = QUrl::fromLocalFile(thumbnail);
        queue.sourcePlaylistId = world->playlists->playlists()->front().id;
        world->player->save(individualWith({{u1, queue}}));
    }
    void TearDown() override
    {
        // The window goes first, so no live page has to follow the theme change. The theme is
        // shared by the whole process, and a forced appearance would otherwise carry over into the
        // next test.
        harness.reset();
        tovrani::Theme::shared()->setForcedDark(std::nullopt);
    }
    // Can be called repeatedly in one test: the window is replaced while the world, with all its
    // stored state, stays. Item pointers from an earlier call must be looked up again. A failed
    // load is recorded here without stopping the test, so callers assert on the returned root.
    QObject* load(QSize size = {1280, 800})
    {
        harness = std::make_unique<QuickHarness>();
        // Queue items of the fixture name thumbnails that do not exist (file:///t/…).
        harness->qmlWarnings().expect(QRegularExpression(QStringLiteral("Cannot read image /t/")));
        // Comes after the expectation above, since images may start to load, and fail, as soon as
        // the page is built.
        QObject* root = harness->loadData(barPage, {}, size);
        EXPECT_TRUE(root) << harness->errors().toStdString();
        EXPECT_TRUE(harness->waitForFrame());
        return root;
    }
    QQuickItem* item(const QString& name) { return harness->find<QQuickItem>(name); }
    // Dereferences the button unchecked, so a page must be loaded first.
    HUDDisplayMenuModel* menu() { return item("displayModeButton")->property("model").value<HUDDisplayMenuModel*>(); }
    QQuickItem* panel() { return harness->find<QQuickItem>("displayModePopover"); }
    // True as soon as the panel begins to appear: any opacity above 0 counts. A test that needs
    // the finished look must wait for full opacity as well.
    bool panelShown()
    {
        QQuickItem* popover = panel();
        return popover && popover->isVisible() && popover->window() && popover->opacity() > 0;
    }
};

} // namespace

TEST_F(BarFixture, RendersControlsTabsAndButtonThenThePanelLightAndDark)
{
    for (bool dark : {false, true}) {
        // Set before load(), so the page is built in the right appearance from its first frame.
        tovrani::Theme::shared()->setForcedDark(dark);
        ASSERT_TRUE(load());
        for (const char* name : {"playerControls", "previousButton", "playPauseButton", "nextButton", "playerBar", "displayModeButton"})
            EXPECT_TRUE(QuickHarness::isShown(item(name))) << name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return item("playerTab_shared") != nullptr; }, 5000));
        int tabs = 0;
        // Counts by name prefix because the strip may hold children that are not tabs.
        for (QQuickItem* child : item("playerBarTabs")->childItems())
            tabs += child->objectName().startsWith("playerTab_") ? 1 : 0;
        EXPECT_EQ(tabs, 2);
        EXPECT_TRUE(item("previousButton")->isEnabled()) << "a two-item queue can be skipped";
        // The picture may arrive after the tabs do; without this wait the saved render could lack
        // it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return anyLoaded(harness->window()->contentItem(), "playerTabThumbnailImage"); }, 5000));
        harness->grab().save(renderDirectory() + QStringLiteral("/hud-bar-%1.png").arg(dark ? "dark" : "light"));

        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centerOf(item("displayModeButton")));
        QObject* popup = harness->find<QObject>("displayModePanel");
        ASSERT_TRUE(popup);
        // Waits for full opacity too, so that the render does not catch the panel half faded in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return panelShown() && popup->property("opacity").toDouble() == 1; }, 5000));
        // Opaque: the cards under the bar never show through the rows' text.
        EXPECT_DOUBLE_EQ(item("displayModePanelMaterial")->property("color").value<QColor>().alphaF(), 1.0) << dark;
        harness->grab().save(renderDirectory() + QStringLiteral("/hud-bar-panel-%1.png").arg(dark ? "dark" : "light"));
    }
}

TEST_F(BarFixture, ItemsHoverPressAndTapAndDisabledItemsAreInert)
{
    ASSERT_TRUE(load());
    QQuickItem* play = item("playPauseButton");
    QQuickWindow* window = harness->window();
    // Hover is tracked in the active window only, and the test programs of a parallel run all ask for
    // activation on one display: each try waits until this window has it, then moves off and onto the
    // button while it still has it. Under load that can take far longer than an idle run's moment.
    constexpr int patientMs = 60000;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!window->isActive()) {
                window->requestActivate();
                return false;
            }
            QTest::mouseMove(window, QPoint(10, 10));
            QTest::mouseMove(window, centerOf(play));
            return play->property("isHovered").toBool();
        },
        patientMs));
    EXPECT_GT(play->property("fillOpacity").toDouble(), 0);
    // Press and release are sent separately, since a single mouseClick would leave no moment in
    // which to see isPressed.
    QTest::mousePress(window, Qt::LeftButton, {}, centerOf(play));
    ASSERT_TRUE(QTest::qWaitFor([&] { return play->property("isPressed").toBool(); }, patientMs));
    QTest::mouseRelease(window, Qt::LeftButton, {}, centerOf(play));
    // The tap is judged by the stored playback state, which shows that it got through to the
    // player and did not just change the button's look.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world->stored().playbackState == PlaybackState::playing; }, patientMs));
    EXPECT_FALSE(play->property("isPressed").toBool());

    // With one-item queues previous and next are dimmed and take nothing.
    world->player->save(individualWith({{u1, queueOf({"a"})}}));
    QQuickItem* next = item("nextButton");
    // The clicks below must wait for this: while the button is still enabled, a click could skip
    // and raise the counters.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !next->isEnabled(); }, patientMs));
    EXPECT_DOUBLE_EQ(next->opacity(), 0.4);
    QTest::mouseMove(window, centerOf(next));
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(next));
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(item("previousButton")));
    EXPECT_FALSE(next->property("isHovered").toBool());
    EXPECT_DOUBLE_EQ(next->property("fillOpacity").toDouble(), 0);
    // The counters cover the whole test, as each test gets a fresh world and the only earlier tap
    // was on play.
    EXPECT_EQ(world->playlists->advanceCount, 0);
    EXPECT_EQ(world->playlists->previousCount, 0);
}

TEST_F(BarFixture, PanelClosesOnEscapeAPressOutsideAndASecondClickAndTheButtonLooksSelectedMeanwhile)
{
    ASSERT_TRUE(load());
    QQuickWindow* window = harness->window();
    QQuickItem* button = item("displayModeButton");
    // The click toggles, so this needs a closed panel to start from. Panel, model and button must
    // agree: the wait covers the panel, and the other two are read once it shows.
    const auto open = [&] {
        QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(button));
        return QTest::qWaitFor([&] { return panelShown(); }, 5000) && menu()->isSelected() && button->property("isSelected").toBool();
    };
    const auto closed = [&] {
        return QTest::qWaitFor([&] { return !panelShown(); }, 5000) && !menu()->isSelected() && !button->property("isSelected").toBool();
    };

    ASSERT_TRUE(open());
    // The panel sits above the button, inside the window.
    const QRectF panelRect = sceneRect(panel());
    // A gap of 6 between panel and button, with 1 to spare for rounding.
    EXPECT_NEAR(panelRect.bottom(), sceneRect(button).top() - 6, 1);
    // At least 4 stays free at either side, so in this window the right edge may reach 1276 at
    // most.
    EXPECT_GE(panelRect.left(), 4);
    EXPECT_LE(panelRect.right(), 1280 - 4);
    // Keys go to the active window only; other tests' windows on the same display may take it meanwhile.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window->requestActivate();
            return window->isActive();
        },
        5000));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(closed()) << "Escape";

    ASSERT_TRUE(open());
    // Well above the bar, which starts at y 736. The point must also stay clear of the panel, or
    // the press would not be outside.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(200, 200));
    ASSERT_TRUE(closed()) << "press outside";

    ASSERT_TRUE(open());
    // The button lies outside the panel too, so this press could count both as one outside and as
    // a toggle. The panel must end up closed, not shut and opened again by the same click.
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(button));
    ASSERT_TRUE(closed()) << "second click";

    ASSERT_TRUE(open()) << "opens again after closing";
}

TEST_F(BarFixture, MirroredPlaybackInTheOpenPanelKeepsItOpenAtItsNewHeight)
{
    ASSERT_TRUE(load());
    QQuickWindow* window = harness->window();
    QQuickItem* button = item("displayModeButton");
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(button));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelShown(); }, 5000));
    // Read before the click, as the wait below recognises the new layout only by its difference
    // from this height.
    const qreal before = panel()->height();
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(item("mirroredPlaybackRow")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return world->stored().mode == DisplayMode::mirrored; }, 5000));
    EXPECT_EQ(item("displayModeSymbol")->property("symbol").toString(), "display.2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel()->height() != before; }, 5000));
    EXPECT_TRUE(panelShown());
    // The bottom edge stays put above the button, so a change of height has to move the top edge.
    EXPECT_NEAR(sceneRect(panel()).bottom(), sceneRect(button).top() - 6, 1);
}

TEST_F(BarFixture, ThePanelsModeRowLightsUnderThePointerAndItsSymbolShowsTheMode)
{
    ASSERT_TRUE(load());
    QQuickWindow* window = harness->window();
    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(item("displayModeButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelShown(); }, 5000));
    QQuickItem* row = item("mirroredPlaybackRow");
    // Searched below the row, so that another row's highlight of the same name cannot be picked
    // up.
    QQuickItem* highlight = QuickHarness::findItem(row, "popoverRowHighlight");
    QQuickItem* circle = QuickHarness::findItem(row, "popoverRowCircle");
    ASSERT_TRUE(highlight && circle);
    const QColor accent = tovrani::Theme::shared()->controlAccentColor();
    EXPECT_NE(circle->property("color").value<QColor>(), accent) << "per display: not checked";
    EXPECT_EQ(highlight->property("color").value<QColor>().alpha(), 0);

    ASSERT_TRUE(QuickHarness::hoverUntil(window, centerOf(row), [&] { return row->property("hovered").toBool(); }));
    // The tolerance leaves room for colour rounding: with 8-bit channels, 0.08 becomes 20/255,
    // about 0.078.
    EXPECT_NEAR(highlight->property("color").value<QColor>().alphaF(), 0.08, 0.005);
    // Onto the section title below: the row clears.
    const QPoint title =
        item("displayModePopover")->mapToScene(QPointF(20, row->mapToItem(item("displayModePopover"), QPointF(0, row->height())).y() + 14)).toPoint();
    QTest::mouseMove(window, title);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !row->property("hovered").toBool(); }, 5000));
    EXPECT_EQ(highlight->property("color").value<QColor>().alpha(), 0);

    QTest::mouseClick(window, Qt::LeftButton, {}, centerOf(row));
    ASSERT_TRUE(QTest::qWaitFor([&] { return world->stored().mode == DisplayMode::mirrored; }, 5000));
    // Waits again, because the stored mode can change before the circle has taken its new colour.
    EXPECT_TRUE(QTest::qWaitFor([&] { return circle->property("color").value<QColor>() == accent; }, 5000)) << "mirrored: checked";
}

TEST_F(BarFixture, ANarrowWindowCutsTheTabsBeforeTheControlsAndTheButtonShrink)
{
    // The world is kept across the three loads, so the same tabs are laid out at each width and
    // only the room differs.
    for (int width : {1280, 420, 300}) {
        ASSERT_TRUE(load({width, 400}));
        QQuickItem* strip = item("hudBarStrip");
        const QRectF stripRect = sceneRect(strip);
        // The strip keeps 30 free at each side: in the 300 wide window it must fit between 30 and
        // 270. The half unit allows for fractional positions.
        EXPECT_GE(stripRect.left(), 30 - 0.5) << width;
        EXPECT_LE(stripRect.right(), width - 30 + 0.5) << width;
        EXPECT_DOUBLE_EQ(item("playerControls")->width(), item("playerControls")->implicitWidth()) << width;
        EXPECT_DOUBLE_EQ(item("displayModeButton")->width(), 40) << width;
        QQuickItem* bar = item("playerBar");
        // Only the widest window has room for the bar's natural width. In the other two the bar
        // alone gives way, as the checks above hold the controls and the button at full size.
        if (width == 1280)
            EXPECT_DOUBLE_EQ(bar->width(), bar->implicitWidth());
        else
            EXPECT_LT(bar->width(), bar->implicitWidth()) << width;
        // The tabs keep their width; the bar clips them at its trailing edge.
        QQuickItem* first = item("playerTab_shared");
        ASSERT_TRUE(first);
        EXPECT_GT(first->width(), 0);
        EXPECT_TRUE(bar->clip());
        if (width == 420)
            harness->grab().save(renderDirectory() + QStringLiteral("/hud-bar-narrow.png"));
    }
}

// Tabs made while the bar runs (mirrored → individual, a display plugged in) fade in to full opacity
// and draw their titles, on every switch, although the shared tab slides at the same time.
TEST_F(BarFixture, TabsAddedWhileTheBarRunsReachFullOpacityAndDrawTheirTitles)
{
    ASSERT_TRUE(load());
    // Wants the exact number of tabs, so a tab that is still on its way out fails it just as a
    // missing one does. Each tab must also be opaque, visible and wide enough, with a title that
    // has both text and width.
    const auto tabsDrawn = [&](int count) {
        std::vector<QQuickItem*> tabs;
        for (QQuickItem* child : item("playerBarTabs")->childItems())
            if (child->objectName().startsWith("playerTab_"))
                tabs.push_back(child);
        if (int(tabs.size()) != count)
            return false;
        for (QQuickItem* tab : tabs) {
            QQuickItem* title = QuickHarness::findItem(tab, "playerTabTitle");
            if (tab->opacity() < 1 || !tab->isVisible() || tab->width() <= 0 || !title || title->property("text").toString().isEmpty()
                || title->width() <= 0)
                return false;
        }
        return true;
    };
    // Called only when an assertion fails, since the streamed message is not evaluated otherwise.
    // It therefore shows the state after the wait ran out.
    const auto describe = [&] {
        QString text;
        for (QQuickItem* child : item("playerBarTabs")->childItems())
            text += QStringLiteral("%1 opacity %2 width %3; ").arg(child->objectName()).arg(child->opacity()).arg(child->width());
        return text.toStdString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabsDrawn(2); }, 5000)) << describe();
    // The shared tab is there in both modes, so each round removes and recreates the other one.
    // Repeating it catches a tab that comes out right only the first time.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        world->player->setDisplayMode(DisplayMode::mirrored);
        EXPECT_TRUE(QTest::qWaitFor([&] { return tabsDrawn(1); }, 5000)) << describe();
        world->player->setDisplayMode(DisplayMode::individual);
        EXPECT_TRUE(QTest::qWaitFor([&] { return tabsDrawn(2); }, 5000)) << describe();
    }
    // Back to individual, and while the new tab still fades in a display is plugged in whose tab comes
    // first: the fading tab moves.
    world->player->setDisplayMode(DisplayMode::mirrored);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabsDrawn(1); }, 5000)) << describe();
    world->player->setDisplayMode(DisplayMode::individual);
    // Looks at the raw child count and not at tabsDrawn(2), which would hold the test until the
    // fade had finished and so miss the case meant here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("playerBarTabs")->childItems().size() == 3; }, 5000)) << describe();
    ASSERT_TRUE(harness->waitForFrame());
    const QUuid u3("{30000000-0000-4000-8000-000000000003}");
    // The two known displays are passed along again because the call sets the whole list. The new
    // one lies to the left of the origin, from x -1920 to 0.
    world->screens.setScreens({platform::FakeScreenProvider::makeScreen("A-DISPLAY", u3, QRect(-1920, 0, 1920, 1080)), world->s1, world->s2});
    // The player manager takes in screen changes after a short rest.
    world->clock.advance(std::chrono::milliseconds(250));
    // All three displays now have a tab, and the one that was moved in mid-fade must still reach
    // full opacity.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tabsDrawn(3); }, 5000)) << "a display plugged in: " << describe();
}
