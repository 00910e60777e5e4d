/*
 * Drives the models behind the now-playing views against a NowPlayingWorld: the display-mode
 * popover and its panel, the player bar with its tabs, and the playback controls. A typical test
 * stores a configuration, builds a model on the world's context, acts through it and then checks
 * the recorded commands, the stored configuration or the texts the model exposes. In its own tests
 * the popover is fed by hand through setInputs, while the bar, tabs and controls follow the player
 * by themselves. Panel fades run on a fake clock, whereas changes that arrive through the settings
 * are awaited on the real event loop.
 */
#include "Lumaveil/App/NowPlaying/DisplayModePanelController.h"
#include "Lumaveil/App/NowPlaying/DisplayModePopoverModel.h"
#include "Lumaveil/App/NowPlaying/DisplayRows.h"
#include "Lumaveil/App/NowPlaying/HUDBarModel.h"
#include "Lumaveil/App/NowPlaying/HUDBarStyle.h"
#include "Lumaveil/App/NowPlaying/HUDDisplayMenuModel.h"
#include "Lumaveil/App/NowPlaying/IdealOrSmallerWidth.h"
#include "Lumaveil/App/NowPlaying/PlayerBarModel.h"
#include "Lumaveil/App/NowPlaying/PlayerControlsModel.h"
#include "Lumaveil/App/tests/NowPlayingTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace lumaveil::nowplayingtest;

namespace {

// Looks a row up by display id, so tests do not depend on the order in which the model lists
// displays. A result of -1 means no row and must not be used as an index, since size_t(-1) is far
// out of range.
int rowOf(const DisplayModePopoverModel& popover, const QUuid& id)
{
    for (size_t i = 0; i < popover.rows().size(); ++i)
        if (popover.rows()[i].item.id() == id)
            return int(i);
    return -1;
}

// Has to match the form RecordingPlayerManager writes, or the expected call strings stop comparing
// equal.
QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

// Flattens the parts into strings and marks symbols with a prefix, so a single comparison covers
// the kind, value and order of the parts.
std::vector<QString> summaryTexts(const PlaybackMode& mode, bool shuffled)
{
    std::vector<QString> texts;
    for (const DisplayRowSummaryPart& part : DisplayRows::summary(mode, shuffled))
        texts.push_back((part.kind == DisplayRowSummaryPart::Kind::symbol ? QStringLiteral("symbol:") : QString()) + part.value);
    return texts;
}

} // namespace

// --- Display-mode popover ---

TEST(NowPlayingPopover, DisplayWithoutQueueShowsDefaultsAndItsShuffleRowAsksForShuffleOn)
{
    // Just u1 gets a queue, so the row for u2 has to be built without an entry in the individual
    // map.
    NowPlayingWorld world(individualWith({{u1, queueOf({"a"})}}));
    DisplayModePopoverModel popover(world.context());
    popover.setInputs(DisplayMode::individual, world.player->current()->items(), world.stored());

    const int row = rowOf(popover, u2);
    ASSERT_GE(row, 0);
    const auto& values = popover.rows()[size_t(row)];
    EXPECT_FALSE(values.isDisabled);
    EXPECT_FALSE(values.isShuffled);
    EXPECT_FALSE(values.isPlaylistActive);
    // A display without a queue counts as playing once, which is why the first option, "Once", is
    // the checked one below.
    EXPECT_EQ(values.playbackMode, PlaybackMode::loops(1));
    const QVariantList options = popover.displayRows()[row].toMap()["options"].toList();
    EXPECT_EQ(options[0].toMap()["label"], "Once");
    EXPECT_TRUE(options[0].toMap()["checked"].toBool());

    // The row showed shuffle as off, so the popover must ask for the explicit value true, recorded
    // as 1, and name the display the row stands for.
    popover.toggleShuffle(row);
    EXPECT_EQ(world.player->calls, (std::vector<QString>{"setShuffled(1, " + idText(u2) + ")"}));
}

TEST(NowPlayingPopover, TheOnlyEnabledDisplayIgnoresPressesOthersToggle)
{
    PlayerQueue disabled = queueOf({"b"});
    disabled.isDisabled = true;
    // With u2 disabled, u1 is the single display still on.
    NowPlayingWorld world(individualWith({{u1, queueOf({"a"})}, {u2, disabled}}));
    DisplayModePopoverModel popover(world.context());
    popover.setInputs(DisplayMode::individual, world.player->current()->items(), world.stored());

    const int enabled = rowOf(popover, u1);
    const int off = rowOf(popover, u2);
    EXPECT_TRUE(popover.rows()[size_t(enabled)].isLastEnabled);
    EXPECT_FALSE(popover.rows()[size_t(off)].isLastEnabled) << "a disabled display is never the last enabled";

    // Turning u1 off would leave no display on, so the press has to end inside the popover: no
    // command is recorded and the stored queue stays enabled.
    popover.pressDisplay(enabled);
    EXPECT_TRUE(world.player->calls.empty());
    EXPECT_FALSE(world.stored().individual.at(u1).isDisabled);

    // The disabled display may be pressed, and the command reaches the base manager too, so its
    // stored flag is cleared.
    popover.pressDisplay(off);
    EXPECT_EQ(world.player->calls, (std::vector<QString>{"togglePlayerDisabled(" + idText(u2) + ")"}));
    EXPECT_FALSE(world.stored().individual.at(u2).isDisabled);
}

TEST(NowPlayingPopover, OneDisplayExpandedAtATimeAndAllDisplaysKeepsItsStateAcrossModes)
{
    NowPlayingWorld world(individualWith({}));
    DisplayModePopoverModel popover(world.context());
    popover.setInputs(DisplayMode::individual, world.player->current()->items(), world.stored());

    // The popover keeps a single expanded id. Expanding row 1 therefore closes row 0, and a second
    // press on row 1 leaves the id empty.
    popover.toggleExpanded(0);
    EXPECT_EQ(popover.expandedDisplayID(), popover.rows()[0].item.id());
    popover.toggleExpanded(1);
    EXPECT_EQ(popover.expandedDisplayID(), popover.rows()[1].item.id());
    EXPECT_FALSE(popover.rows()[0].isExpanded);
    EXPECT_TRUE(popover.rows()[1].isExpanded);
    popover.toggleExpanded(1);
    EXPECT_FALSE(popover.expandedDisplayID());

    popover.toggleExpanded(0);
    // The mirrored panel has a flag of its own, separate from the expanded display id, so both can
    // be set at once.
    popover.toggleMirroredExpanded();
    EXPECT_TRUE(popover.mirroredExpanded());
    EXPECT_EQ(popover.expandedDisplayID(), popover.rows()[0].item.id()) << "the mirrored panel leaves the display's alone";

    // Kept as an id to compare after switching to mirrored and back, when the rows have been set
    // anew.
    const QUuid expanded = *popover.expandedDisplayID();
    popover.toggleDisplayMode();
    // The toggle acts on the player. The resulting mode, items and configuration are then handed
    // to the popover, which must not drop its expansion state when its inputs change.
    popover.setInputs(world.player->configuration()->mode, world.player->current()->items(), world.stored());
    EXPECT_TRUE(popover.isMirrored());
    EXPECT_TRUE(popover.allDisplaysRow()["isExpanded"].toBool());
    popover.toggleDisplayMode();
    popover.setInputs(world.player->configuration()->mode, world.player->current()->items(), world.stored());
    EXPECT_FALSE(popover.isMirrored());
    EXPECT_EQ(popover.expandedDisplayID(), expanded);
    EXPECT_TRUE(popover.mirroredExpanded());
}

TEST(NowPlayingPopover, TheEightOptionsCarryTheirLabelsAndSymbolsAndOnlyTheEqualOneIsChecked)
{
    const QStringList labels{"Once", "Twice", "30 seconds", "1 minute", "5 minutes", "15 minutes", "30 minutes", "1 hour"};
    const QStringList symbols{"arrow.trianglehead.clockwise", "repeat.1.circle", "30.arrow.trianglehead.clockwise", "60.arrow.trianglehead.clockwise",
        "timer", "timer", "timer", "timer"};
    // A checked value of -1 stands for no option at all, because no index equals it. For example,
    // 300 seconds checks option 4, "5 minutes", while 120 seconds and three loops lie outside the
    // eight choices and leave them unchecked.
    const struct {
        PlaybackMode mode;
        int checked;
    } cases[] = {{PlaybackMode::loops(1), 0}, {PlaybackMode::duration(300), 4}, {PlaybackMode::duration(3600), 7}, {PlaybackMode::duration(120), -1},
        {PlaybackMode::loops(3), -1}};
    for (const auto& c : cases) {
        const QVariantList options = DisplayModePopoverModel::optionList(c.mode);
        ASSERT_EQ(options.size(), 8);
        for (int i = 0; i < 8; ++i) {
            const QVariantMap option = options[i].toMap();
            EXPECT_EQ(option["label"].toString(), labels[i]);
            EXPECT_EQ(option["symbol"].toString(), symbols[i]);
            EXPECT_EQ(option["checked"].toBool(), i == c.checked) << c.mode.label().toStdString() << " option " << i;
        }
    }
}

TEST(NowPlayingPopover, OptionsAndShuffleReachThePlayerManager)
{
    NowPlayingWorld world(individualWith({{u1, queueOf({"a", "b"})}}));
    DisplayModePopoverModel popover(world.context());
    popover.setInputs(DisplayMode::individual, world.player->current()->items(), world.stored());
    // Option 4 is "5 minutes", so the queue of u1 must end up with a duration of 300 seconds.
    popover.selectPlaybackMode(rowOf(popover, u1), 4);
    EXPECT_EQ(world.stored().individual.at(u1).playbackMode, PlaybackMode::duration(300));

    popover.toggleDisplayMode();
    // The popover needs the mirrored mode as input before the mirrored choices below are made.
    popover.setInputs(DisplayMode::mirrored, world.player->current()->items(), world.stored());
    // Option 1 is "Twice", stored as two loops in the mirrored queue rather than in a display's
    // own.
    popover.selectMirroredPlaybackMode(1);
    popover.toggleMirroredShuffle();
    EXPECT_EQ(world.stored().mode, DisplayMode::mirrored);
    EXPECT_EQ(world.stored().mirrored.playbackMode, PlaybackMode::loops(2));
    // Compares just the last command, since others may have been recorded before it. The form
    // without an id shows that the mirrored shuffle goes through the overload that names no
    // display.
    EXPECT_EQ(world.player->calls.back(), "setShuffled(1)");
}

// --- Display rows ---

TEST(NowPlayingRows, SummaryLineFollowsModeAndShuffle)
{
    // Playing once is the default and adds no part of its own, so an unshuffled row has an empty
    // summary.
    EXPECT_TRUE(summaryTexts(PlaybackMode::loops(1), false).empty());
    EXPECT_EQ(summaryTexts(PlaybackMode::loops(1), true), (std::vector<QString>{"symbol:shuffle", "Shuffled"}));
    // The middle dot, U+00B7, appears only between a mode part and a shuffle part; with one of
    // them alone there is nothing to separate.
    EXPECT_EQ(summaryTexts(PlaybackMode::duration(300), true),
        (std::vector<QString>{"symbol:repeat", "5 minutes", QString(QChar(0x00B7)), "symbol:shuffle", "Shuffled"}));
    EXPECT_EQ(summaryTexts(PlaybackMode::loops(2), false), (std::vector<QString>{"symbol:repeat", "Twice"}));
}

TEST(NowPlayingRows, BuiltInScreenShowsTheLaptopAndNamesComeFromTheMonitor)
{
    // Has neither maker nor model, so its name falls back to the connector's.
    const platform::Screen panel("eDP-1", QRect(0, 0, 1440, 900), u1);
    // The padded maker name checks that the outer spaces are trimmed before the model is joined on
    // with a single space.
    const platform::Screen monitor("DP-2", QRect(0, 0, 1920, 1080), u2, nullptr, " Dell Inc. ", "U2720Q");
    EXPECT_EQ(DisplayRows::badgeSymbol(&panel), "laptopcomputer");
    EXPECT_EQ(DisplayRows::badgeSymbol(&monitor), "display");
    EXPECT_EQ(panel.localizedName(), "eDP-1");
    EXPECT_EQ(monitor.localizedName(), "Dell Inc. U2720Q");
}

// --- Player bar and tabs ---

TEST(NowPlayingTabs, MirroredWithTheSecondScreenSelectedShowsItsTabAloneAsShared)
{
    // The mode is left at its default, which is mirrored, so the bar shows one tab for both
    // screens.
    PlayerConfiguration mirrored;
    mirrored.mirrored = queueOf({"a"});
    NowPlayingWorld world(mirrored);
    world.player->selectPlayer(u2);
    PlayerBarModel bar(world.context());
    ASSERT_EQ(bar.count(), 1);
    // The shared tab has a fixed geometry id instead of one tied to a display, so the id stays the
    // same when the selection moves.
    EXPECT_EQ(bar.geometryIdAt(0), "shared");
    EXPECT_EQ(bar.tab(0)->playerItem().id(), u2);
    EXPECT_EQ(bar.tab(0)->title(), "All Displays");

    // Selection moves: the same delegate follows it.
    PlayerTabModel* shared = bar.tab(0);
    world.player->selectPlayer(u1);
    ASSERT_EQ(bar.count(), 1);
    // Compares pointers: the tab object must be kept and given the item of u1, not replaced by a
    // new one.
    EXPECT_EQ(bar.tab(0), shared);
    EXPECT_EQ(bar.tab(0)->playerItem().id(), u1);
}

// The bar hands a kept tab another display when the screens change; the tab must then follow that
// display's player, not the one it was made for.
TEST(NowPlayingTabs, ATabHandedAnotherDisplayShowsThatDisplaysItem)
{
    // Compares each tab with the queue of the display it holds now. In individual mode that
    // display needs an entry in the map, since at() throws for a missing key. A failing ASSERT
    // leaves this lambda, not the test that calls it.
    const auto expectEveryTabShowsItsDisplay = [](NowPlayingWorld& world, PlayerBarModel& bar, const QString& why) {
        ASSERT_GT(bar.count(), 0) << why.toStdString();
        const PlayerConfiguration c = world.stored();
        for (int row = 0; row < bar.count(); ++row) {
            PlayerTabModel* tab = bar.tab(row);
            const PlayerQueue& queue = c.mode == DisplayMode::mirrored ? c.mirrored : c.individual.at(tab->playerItem().id());
            ASSERT_TRUE(queue.currentItem());
            EXPECT_EQ(tab->subtitle(), queue.currentItem()->title) << why.toStdString() << ", row " << row;
            EXPECT_EQ(tab->playlistItem(), queue.currentItem()) << why.toStdString() << ", row " << row;
        }
    };
    // Moves one queue to its second item and saves it through the player: the queue of the given
    // display, or the mirrored queue when no display is given.
    const auto step = [](NowPlayingWorld& world, std::optional<QUuid> display) {
        PlayerConfiguration c = world.stored();
        (display ? c.individual.at(*display) : c.mirrored).index = 1;
        world.player->save(c);
    };
    {
        NowPlayingWorld world(individualWith({{u1, queueOf({"a1", "a2", "a3"})}, {u2, queueOf({"b1", "b2", "b3"})}}));
        PlayerBarModel bar(world.context());
        // Swapping the screens before the step makes a stale link visible. Only the queue of u2
        // moves, so its tab must read "Title b2" while that of u1 stays at "Title a1".
        world.screens.setScreens({world.s2, world.s1});
        // Has the player take up the new screen list before the queue changes.
        world.player->update();
        step(world, u2);
        expectEveryTabShowsItsDisplay(world, bar, "per display, screens reordered");
    }
    {
        PlayerConfiguration mirrored;
        mirrored.mirrored = queueOf({"a1", "a2", "a3"});
        NowPlayingWorld world(mirrored);
        PlayerBarModel bar(world.context());
        world.screens.setScreens({world.s2, world.s1});
        world.player->update();
        // Leaves only u2, so the shared tab has to live on without the display it started from and
        // still follow the mirrored queue to "Title a2".
        world.screens.setScreens({world.s2});
        world.player->update();
        step(world, std::nullopt);
        ASSERT_EQ(bar.count(), 1);
        EXPECT_EQ(bar.tab(0)->title(), "All Displays");
        expectEveryTabShowsItsDisplay(world, bar, "mirrored, first screen unplugged");
    }
}

TEST(NowPlayingTabs, PerDisplayShowsEnabledDisplaysSortedByName)
{
    PlayerQueue off = queueOf({"b"});
    off.isDisabled = true;
    // u1 is "Zeta" and has a queue; u2 is "Alpha" and has none.
    NowPlayingWorld world(individualWith({{u1, queueOf({"a"})}}), "Zeta", "Alpha");
    PlayerBarModel bar(world.context());
    ASSERT_EQ(bar.count(), 2);
    // A display without a queue counts as enabled and gets a tab. The names decide the order:
    // "Alpha" comes first although its screen is listed second.
    EXPECT_EQ(bar.tab(0)->title(), "Alpha");
    EXPECT_EQ(bar.tab(1)->title(), "Zeta");

    world.player->togglePlayerDisabled(u1);
    ASSERT_EQ(bar.count(), 1);
    EXPECT_EQ(bar.tab(0)->title(), "Alpha");

    // Both displays need a disabled queue here, because one without an entry would still count as
    // enabled and stay visible.
    PlayerConfiguration allOff = individualWith({{u1, off}, {u2, off}});
    EXPECT_TRUE(PlayerBarModel::visibleItems(world.player->current()->items(), std::nullopt, allOff).isEmpty());
}

TEST(NowPlayingTabs, SubtitleNamesThePlaylistElseTheItemElseNotPlaying)
{
    NowPlayingWorld world;
    world.playlists->create("Evenings");
    ASSERT_EQ(world.playlists->playlists()->size(), 1u);
    const QUuid evenings = world.playlists->playlists()->front().id;

    // The cases walk down the fallbacks. A known playlist id gives the playlist's name, a random
    // id matches no playlist and gives "Title a", and a queue without items gives "Not Playing".
    const struct {
        std::optional<QUuid> source;
        bool playing;
        QString subtitle;
    } cases[] = {{PlaylistManager::favoritesPlaylistID, true, "Favorites"}, {evenings, true, "Evenings"}, {QUuid::createUuid(), true, "Title a"},
        {std::nullopt, false, "Not Playing"}};
    for (const auto& c : cases) {
        PlayerQueue queue = c.playing ? queueOf({"a"}) : PlayerQueue{};
        queue.sourcePlaylistId = c.source;
        const PlayerConfiguration configuration = individualWith({{u1, queue}});
        const PlayerItem player(u1, world.s1, PlayerItemState{queue.currentItem()});
        // Calls the derivation directly, so no bar or tab is needed. The last argument is the
        // normal speed, 1.0, which is why the speed stays empty in these cases.
        const auto display = PlayerTabModel::derive(player, queue.currentItem(), configuration, world.playlists->allPlaylists().value(), 1.0);
        EXPECT_EQ(display.subtitle, c.subtitle);
        EXPECT_EQ(display.title, "DUMMY0");
        // The thumbnail comes from the current item, so it is empty exactly in the case without
        // one.
        EXPECT_EQ(display.thumbnailUrl.isEmpty(), !c.playing);
        EXPECT_FALSE(display.speed);
    }
}

TEST(NowPlayingTabs, TheAgentsReasonForAnEmptyDesktopTakesTheSubtitleWhilePlaying)
{
    PlayerConfiguration configuration = individualWith({{u1, queueOf({"a"})}, {u2, queueOf({"b"})}});
    // Playback must be on from the start, since a reason is shown only while playing.
    configuration.playbackState = PlaybackState::playing;
    NowPlayingWorld world(configuration);
    PlayerBarModel bar(world.context());
    ASSERT_EQ(bar.count(), 2);
    // Picks the tab by display id instead of by position, because the bar sorts its tabs by name.
    PlayerTabModel* tab = bar.tab(0)->playerItem().id() == u1 ? bar.tab(0) : bar.tab(1);
    PlayerTabModel* other = tab == bar.tab(0) ? bar.tab(1) : bar.tab(0);
    ASSERT_EQ(tab->subtitle(), "Title a");

    const QString reason = QStringLiteral("\u201CTitle a\u201D can\u2019t be played: its video file is damaged.");
    const PlaybackProblemsKey problems = SharedSettings::makePlaybackProblemsKey(world.suite);
    // QUuid::toString writes lower-case digits, so the id is raised to upper case to form the key
    // under which the tabs find a report.
    problems.set({{u1.toString(QUuid::WithoutBraces).toUpper(), reason}});
    // The report reaches the tab through the settings, not through a call on the model, so the
    // event loop must run until it arrives, for at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->subtitle() == reason; }, 5000));
    EXPECT_TRUE(tab->hasProblem());
    // The report names u1 alone, so the neighbouring tab must keep its item title.
    EXPECT_EQ(other->subtitle(), "Title b");
    EXPECT_FALSE(other->hasProblem());

    // Stopped, the bar does not claim to play: the reason gives way.
    world.player->toggleGlobalPlayback();
    // Stopping hides the reason but leaves the report in the settings, so starting again brings it
    // back without a new one being written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->hasProblem(); }, 5000));
    EXPECT_EQ(tab->subtitle(), "Title a");
    world.player->toggleGlobalPlayback();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->hasProblem(); }, 5000));

    // The agent took the report back.
    problems.set({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->hasProblem(); }, 5000));
    EXPECT_EQ(tab->subtitle(), "Title a");

    // Mirrored, the one tab carries any display's reason.
    const PlaybackProblems mirroredReport{{u2.toString(QUuid::WithoutBraces).toUpper(), reason}};
    PlayerConfiguration mirrored;
    mirrored.mode = DisplayMode::mirrored;
    mirrored.playbackState = PlaybackState::playing;
    mirrored.mirrored = queueOf({"a"});
    // The tab's item belongs to u1 while the report is keyed by u2, so a lookup limited to the
    // tab's own display would find nothing.
    const PlayerItem player(u1, world.s1, PlayerItemState{mirrored.mirrored.currentItem()});
    const auto display = PlayerTabModel::derive(player, mirrored.mirrored.currentItem(), mirrored, {}, 1.0, mirroredReport);
    EXPECT_EQ(display.subtitle, reason);
    EXPECT_TRUE(display.hasProblem);
}

TEST(NowPlayingTabs, ADesktopSpeedOtherThanNormalShowsItsLabelAndHelp)
{
    NowPlayingWorld world(individualWith({{u1, queueOf({"a"})}}));
    PlayerBarModel bar(world.context());
    PlayerTabModel* tab = bar.tab(0)->playerItem().id() == u1 ? bar.tab(0) : bar.tab(1);
    EXPECT_FALSE(tab->showsSpeed());
    // The speed is stored under the item id "a", not under a display, so it is the tab playing
    // that item that shows it.
    world.player->speedPreferences().setSpeed(0.75, "a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->showsSpeed(); }, 2000));
    EXPECT_EQ(tab->speedLabel(), PlaybackSpeed::label(0.75));
    // Checks the shape of the text itself, since the line above only compares the tab with the
    // label function. U+00D7 is the multiplication sign.
    EXPECT_TRUE(tab->speedLabel().startsWith("0") && tab->speedLabel().endsWith(QChar(0x00D7)));
    EXPECT_EQ(tab->speedHelp(), "Desktop speed for Title a");
}

TEST(NowPlayingTabs, IdealOrSmallerWidthReportsTheSmallestWidth)
{
    using W = IdealOrSmallerWidth;
    // The width is the smallest of the first argument, the proposed width and the content's width,
    // and the height is the content's. Here 200, 150 and 180 give 150. A missing proposal sets no
    // limit, so 200 and 120 give 120, and missing content gives an empty size.
    EXPECT_EQ(W::sizeThatFits(200, 150, QSizeF(180, 34)), QSizeF(150, 34));
    EXPECT_EQ(W::sizeThatFits(200, 500, QSizeF(180, 34)), QSizeF(180, 34));
    EXPECT_EQ(W::sizeThatFits(200, 500, QSizeF(260, 34)), QSizeF(200, 34));
    EXPECT_EQ(W::sizeThatFits(200, std::nullopt, QSizeF(120, 30)), QSizeF(120, 30));
    EXPECT_EQ(W::sizeThatFits(200, 100, std::nullopt), QSizeF(0, 0));
}

TEST(NowPlayingTabs, ARepublishedEqualValueAssignsNothing)
{
    NowPlayingWorld world(individualWith({{u1, queueOf({"a", "b"})}}));
    PlayerBarModel bar(world.context());
    PlayerControlsModel controls(world.context());
    HUDDisplayMenuModel menu(world.context(), world.clock);
    HUDBarModel hud(world.context());
    PlayerTabModel* tab = bar.tab(0);
    // The spies are attached after the models are built, so signals sent during construction are
    // not counted.
    QSignalSpy barConfiguration(&bar, &PlayerBarModel::configurationChanged);
    QSignalSpy barItems(&bar, &PlayerBarModel::itemsChanged);
    QSignalSpy tabConfiguration(tab, &PlayerTabModel::configurationChanged);
    QSignalSpy tabItem(tab, &PlayerTabModel::playlistItemChanged);
    QSignalSpy tabChanged(tab, &PlayerTabModel::changed);
    QSignalSpy menuConfiguration(&menu, &HUDDisplayMenuModel::configurationChanged);
    QSignalSpy mode(&hud, &HUDBarModel::displayModeChanged);
    QSignalSpy playback(&controls, &PlayerControlsModel::playbackStateChanged);

    // Writes back the value the player already holds. Models that signal without comparing would
    // make the views refresh for nothing.
    world.player->setConfiguration(world.player->configuration().value());
    world.player->update();
    // Counts cannot be negative, so a sum of zero means that none of these signals was sent.
    EXPECT_EQ(barConfiguration.count() + barItems.count() + tabConfiguration.count() + tabItem.count() + tabChanged.count(), 0);
    EXPECT_EQ(menuConfiguration.count() + mode.count() + playback.count(), 0);

    // Two loops differ from the default single one, so this is a real change, and it must be
    // announced once rather than repeatedly.
    world.player->setPlaybackMode(PlaybackMode::loops(2), u1);
    EXPECT_EQ(barConfiguration.count(), 1);
    EXPECT_EQ(tabConfiguration.count(), 1);
    EXPECT_EQ(mode.count(), 0) << "a change that keeps the mode does not write it";
}

// --- Player controls ---

TEST(NowPlayingControls, DefaultConfigurationDimsAndDisablesSkipping)
{
    // Nothing is stored, so there is no queue with a second item to skip to and playback is
    // stopped.
    NowPlayingWorld world;
    PlayerControlsModel controls(world.context());
    EXPECT_FALSE(controls.canSkip());
    EXPECT_DOUBLE_EQ(controls.skipOpacity(), 0.4);
    EXPECT_EQ(controls.playSymbol(), "play.fill");
    EXPECT_EQ(controls.playHelp(), "Resume playback");
}

TEST(NowPlayingControls, SkipRuleCountsEveryQueueOfTheCurrentMode)
{
    // Skipping needs a queue of more than one item in the current mode, and a disabled queue
    // counts too. In mirroredOne the mirrored queue has one item, so the pair stored for u1 must
    // not count, as it belongs to the other mode.
    PlayerQueue disabledPair = queueOf({"a", "b"});
    disabledPair.isDisabled = true;
    PlayerConfiguration mirroredPair;
    mirroredPair.mirrored = queueOf({"a", "b"});
    PlayerConfiguration mirroredOne;
    mirroredOne.mirrored = queueOf({"a"});
    mirroredOne.individual = {{u1, queueOf({"a", "b"})}};
    const struct {
        PlayerConfiguration configuration;
        bool canSkip;
    } cases[] = {{individualWith({}), false}, {individualWith({{u1, queueOf({"a"})}}), false}, {individualWith({{u2, disabledPair}}), true},
        {mirroredPair, true}, {mirroredOne, false}};
    for (const auto& c : cases)
        EXPECT_EQ(PlayerControlsModel::skipPossible(c.configuration), c.canSkip);

    PlayerQueue pair = disabledPair;
    // Repeats the rule on a live model: u1 has one item, and the disabled pair on u2 alone makes
    // skipping possible.
    NowPlayingWorld world(individualWith({{u1, queueOf({"a"})}, {u2, pair}}));
    PlayerControlsModel controls(world.context());
    EXPECT_TRUE(controls.canSkip());
    EXPECT_DOUBLE_EQ(controls.skipOpacity(), 1.0);
}

TEST(NowPlayingControls, PlayWritesPlayingToTheSuiteFileAndShowsPause)
{
    NowPlayingWorld world(individualWith({{u1, queueOf({"a"})}}));
    PlayerControlsModel controls(world.context());
    QSignalSpy changed(&controls, &PlayerControlsModel::playbackStateChanged);
    controls.togglePlayback();

    // Opens the same suite a second time, so the value is read back from what was written and not
    // from the player's memory.
    platform::UserDefaults reader("suite", world.dir.path());
    EXPECT_EQ(SharedSettings::makePlayerConfigurationKey(reader).value().playbackState, PlaybackState::playing);
    // One press must give one signal, even though the change passes through the player and the
    // settings.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controls.playSymbol(), "pause.fill");
    EXPECT_EQ(controls.playHelp(), "Stop playback");
}

TEST(NowPlayingControls, NextLogsAroundOneAdvance)
{
    // With two items, next has somewhere to go: the stored index moves from 0 to 1.
    PlayerQueue queue = queueOf({"a", "b"});
    queue.sourcePlaylistId = QUuid::createUuid();
    NowPlayingWorld world(individualWith({{u1, queue}}));
    PlayerControlsModel controls(world.context());
    controls.next();
    EXPECT_EQ(world.playlists->advanceCount, 1);

    // Collects the three tags in the order they were logged and drops a tag that repeats the one
    // before it, so several records from one step do not matter. The result shows that the advance
    // runs between the two skip messages.
    QStringList tags;
    for (const auto& record : world.logs.records())
        for (const QString tag : {"[skip() called]", "[advance() called]", "[skip() after advance]"})
            if (record.message.contains(tag) && (tags.isEmpty() || tags.last() != tag))
                tags.append(tag);
    EXPECT_EQ(tags, (QStringList{"[skip() called]", "[advance() called]", "[skip() after advance]"}));
    EXPECT_EQ(world.stored().individual.at(u1).index, 1);

    controls.previous();
    EXPECT_EQ(world.playlists->previousCount, 1);
}

// --- Display-mode panel ---

TEST(NowPlayingPanel, PlacementKeepsFourPointsInsideTheContentArea)
{
    using C = DisplayModePanelController;
    const QRectF window(0, 0, 1280, 800);
    // The panel is 260 wide and centred on the button: 600 + 20 - 130 gives 490. Near the left
    // edge 30 - 130 would be -100, so x is held at 4; near the right edge 1265 - 130 would be
    // 1135, so x is held at 1016. In bounds narrower than the panel the right margin wins over the
    // left, which gives -64.
    const struct {
        QRectF button;
        QRectF bounds;
        qreal x;
    } cases[] = {
        {QRectF(600, 740, 40, 34), window, 620 - 130},
        {QRectF(10, 740, 40, 34), window, 4},
        {QRectF(1250, 740, 30, 34), window, 1280 - 260 - 4},
        {QRectF(100, 740, 40, 34), QRectF(0, 0, 200, 800), 200 - 260 - 4},
    };
    for (const auto& c : cases) {
        const QRectF frame = C::placement(c.button, c.bounds, 300);
        EXPECT_DOUBLE_EQ(frame.x(), c.x);
        EXPECT_DOUBLE_EQ(frame.width(), 260);
        // The panel ends 6 points above the button, so the content height moves its top and not
        // its bottom.
        EXPECT_DOUBLE_EQ(frame.bottom(), c.button.top() - 6);
    }
}

TEST(NowPlayingPanel, GrowthKeepsTheBottomAboveTheButtonAndASecondShowDoesNotFade)
{
    tovrani::FakeClock clock;
    DisplayModePanelController panel(clock);
    QSignalSpy fadeIns(&panel, &DisplayModePanelController::fadeInStarted);
    const QRectF button(600, 740, 40, 34);
    // Given before the first show, so the opening frame already has its height.
    panel.setContentHeight(200);
    panel.show(button, QRectF(0, 0, 1280, 800));
    EXPECT_TRUE(panel.isShowing());
    EXPECT_DOUBLE_EQ(panel.frame().bottom(), 734);
    EXPECT_DOUBLE_EQ(panel.frame().height(), 200);

    // Growing while open moves the top up from 534 to 414, and the bottom stays 6 above the
    // button's 740.
    panel.setContentHeight(320);
    EXPECT_DOUBLE_EQ(panel.frame().bottom(), 734);
    EXPECT_DOUBLE_EQ(panel.frame().top(), 734 - 320);

    // A second show moves the open panel under the new button's centre, 520, but the count stays
    // at the one fade-in from the first show.
    panel.show(QRectF(500, 740, 40, 34), QRectF(0, 0, 1280, 800));
    EXPECT_EQ(fadeIns.count(), 1);
    EXPECT_DOUBLE_EQ(panel.frame().x(), 520 - 130);
}

TEST(NowPlayingPanel, AShowDuringTheFadeOutWins)
{
    tovrani::FakeClock clock;
    DisplayModePanelController panel(clock);
    panel.setContentHeight(200);
    panel.show(QRectF(600, 740, 40, 34), QRectF(0, 0, 1280, 800));
    // Hiding clears isShowing at once, whereas isPresented holds until the fade-out has ended, so
    // the panel can still be drawn meanwhile.
    panel.hide();
    EXPECT_FALSE(panel.isShowing());
    EXPECT_TRUE(panel.isPresented());
    // A fade-out is over within 100 milliseconds, as the end of this test shows, so the next show
    // comes while it is still under way.
    clock.advance(tovrani::Milliseconds(50));
    panel.show(QRectF(600, 740, 40, 34), QRectF(0, 0, 1280, 800));
    // Brings the clock to 150 milliseconds after the hide, past the point where the first fade-out
    // would have ended. If the show had not cancelled it, the panel would vanish here.
    clock.advance(tovrani::Milliseconds(100));
    EXPECT_TRUE(panel.isShowing());
    EXPECT_TRUE(panel.isPresented());

    panel.hide();
    clock.advance(tovrani::Milliseconds(100));
    EXPECT_FALSE(panel.isPresented());
    // Hiding a panel that is already gone must leave it hidden.
    panel.hide();
    EXPECT_FALSE(panel.isShowing());
}

TEST(NowPlayingPanel, MirroredPlaybackInTheOpenPanelStoresTheModeAndTheButtonFollows)
{
    NowPlayingWorld world(individualWith({{u1, queueOf({"a"})}}));
    HUDDisplayMenuModel menu(world.context(), world.clock);
    EXPECT_EQ(menu.symbol(), "display");
    // No view is loaded to measure the popover, so the test supplies the content height itself.
    menu.panel()->setContentHeight(180);
    menu.toggle();
    ASSERT_TRUE(menu.isSelected());
    // One row for each fake screen, including the one without a queue.
    EXPECT_EQ(menu.popover()->rows().size(), 2u);

    // No setInputs follows here, unlike in the popover tests: the menu tracks the player and
    // passes the new mode on to its open popover.
    menu.popover()->toggleDisplayMode();
    EXPECT_EQ(world.stored().mode, DisplayMode::mirrored);
    EXPECT_EQ(menu.symbol(), "display.2");
    EXPECT_TRUE(menu.popover()->isMirrored()) << "the open popover is rebuilt";
    EXPECT_TRUE(menu.isSelected());

    // The mirrored popover is shorter: the panel follows, its bottom kept.
    const qreal bottom = menu.panel()->frame().bottom();
    menu.panel()->setContentHeight(120);
    EXPECT_DOUBLE_EQ(menu.panel()->frame().height(), 120);
    EXPECT_DOUBLE_EQ(menu.panel()->frame().bottom(), bottom);

    // The same toggle that opened the panel closes it, and the button's selected state goes with
    // it.
    menu.toggle();
    EXPECT_FALSE(menu.isSelected());
}

// --- Looks ---

TEST(NowPlayingLooks, HUDItemFillTableInBothAppearances)
{
    // pressed, selected, hovered, highlighted → light, dark
    const struct {
        // In the light column pressed, selected or hovered gives 0.75, and highlighted alone gives
        // 0.15. The dark column tells the states apart: a press wins with 0.5 over selection and
        // hover, a selected item has 0.2 while hovered, and a selected, highlighted item without
        // hover has 0.55.
        bool pressed, selected, hovered, highlighted;
        double light, dark;
    } cases[] = {
        {true, true, true, false, 0.75, 0.5},
        {false, true, true, false, 0.75, 0.2},
        {false, true, false, true, 0.75, 0.55},
        {false, false, true, false, 0.75, 0.25},
        {false, false, false, true, 0.15, 0.15},
        {false, false, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(HUDBarItemLook::fillOpacity(false, c.pressed, c.selected, c.hovered, c.highlighted), c.light);
        EXPECT_DOUBLE_EQ(HUDBarItemLook::fillOpacity(true, c.pressed, c.selected, c.hovered, c.highlighted), c.dark);
    }
    EXPECT_DOUBLE_EQ(HUDBarItemLook::greyLevel(true), 0.45);
    EXPECT_DOUBLE_EQ(HUDBarItemLook::greyLevel(false), 0.88);
}
