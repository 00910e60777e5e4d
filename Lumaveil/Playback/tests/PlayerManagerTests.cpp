/*
 * Exercises PlayerManager against a temporary settings suite, fake screens and a fake clock. Each
 * case builds a World, sends commands to its manager and compares what the suite holds, what the
 * manager publishes and what was logged. Stored value and published copy are checked apart,
 * because another program can change the first and a failed write must change neither. Most cases
 * are rows run one after another inside a single test, each with a World of its own.
 */
#include "Lumaveil/Playback/PlayerManager.h"
#include "Platform/Log/LogSink.h"
#include "Platform/Screens/FakeScreenProvider.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace lumaveil;
using platform::FakeScreenProvider;
using platform::ScreenRef;

namespace {

const QUuid u1("{10000000-0000-4000-8000-000000000001}");
const QUuid u2("{20000000-0000-4000-8000-000000000002}");
// No screen of the default World has this identifier, so it serves as an unknown display unless a
// row adds one.
const QUuid u3("{30000000-0000-4000-8000-000000000003}");

PlaylistItem item(const QString& id)
{
    // Everything is derived from the id, so two calls with the same id give equal items and whole
    // queues can be compared with ==.
    return PlaylistItem{id, "Title " + id, QUrl("file:///v/" + id + ".mov"), QUrl("file:///t/" + id + ".png"), LumaveilType::video, "1.0",
        std::nullopt, std::nullopt};
}

PlayerQueue queueOf(std::initializer_list<const char*> ids, std::int64_t index = 0)
{
    PlayerQueue queue;
    for (const char* id : ids)
        queue.items.push_back(item(QString::fromUtf8(id)));
    // The index is taken unchecked, which lets rows build queues that point past their end, such
    // as two items with index 7.
    queue.index = index;
    return queue;
}

QStringList idsOf(const PlayerQueue& queue)
{
    QStringList ids;
    for (const auto& i : queue.items)
        ids.append(i.lumaveilId);
    return ids;
}

// A temporary suite, fake screens and fake time around one manager.
struct World {
    // The order of these members matters: the manager is given the suite, the screens and the
    // clock, so they are declared before it and destroyed after it.
    QTemporaryDir dir;
    platform::UserDefaults suite{"suite", dir.path()};
    PlayerConfigurationKey key = SharedSettings::makePlayerConfigurationKey(suite);
    FakeScreenProvider screens;
    tovrani::FakeClock clock;
    ScreenRef s1 = FakeScreenProvider::makeScreen("DUMMY0", u1);
    ScreenRef s2 = FakeScreenProvider::makeScreen("DUMMY1", u2, QRect(1920, 0, 1920, 1080));
    std::unique_ptr<PlayerManager> manager;
    // Already capturing when the constructor body creates the manager, so messages from its start
    // are counted too. Tests that expect a number of updates therefore take a starting count
    // first.
    platform::ScopedLogCapture logs;

    explicit World(QList<ScreenRef> present = {}, std::optional<PlayerConfiguration> stored = {})
    {
        // An empty list means the two default screens. A test that wants no screens has to call
        // setScreens({}) afterwards or pass a screen without an identifier.
        screens.setScreens(present.isEmpty() ? QList<ScreenRef>{s1, s2} : present);
        // Stored before the manager exists, so the manager starts from this configuration instead
        // of receiving it as a change.
        if (stored)
            key.set(*stored);
        manager = std::make_unique<PlayerManager>(suite, true, screens, clock);
    }
    PlayerConfiguration stored() const { return key.value(); }
    int logCount(const QString& text) const
    {
        int count = 0;
        // Counts records that contain the text anywhere, one for each record, so a short piece of
        // the message is enough.
        for (const auto& record : logs.records())
            count += record.message.contains(text) ? 1 : 0;
        return count;
    }
    // Useful only in a World built without a stored configuration, since key.set() in the
    // constructor is a write of its own.
    bool fileExists() const { return QFile::exists(suite.filePath()); }
};

PlayerConfiguration individualWith(DisplayQueues queues)
{
    PlayerConfiguration c;
    c.mode = DisplayMode::individual;
    c.individual = std::move(queues);
    return c;
}

struct Row {
    const char* name;
    std::function<void()> run;
};

void runRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        // Puts the row's name into failure messages. A failed ASSERT leaves only that row's
        // function, so the later rows still run.
        SCOPED_TRACE(row.name);
        row.run();
    }
}

} // namespace

TEST(PlayerManager, ArrangementAndSelection)
{
    runRows({
        {"empty suite: one mirrored player over both screens, first selected",
            [] {
                World w;
                EXPECT_EQ(w.manager->configuration().value(), PlayerConfiguration());
                const auto* mirrored = w.manager->current()->mirroredItem();
                ASSERT_TRUE(mirrored);
                EXPECT_EQ(mirrored->screens(), (QList<ScreenRef>{w.s1, w.s2}));
                EXPECT_EQ(w.manager->selectedPlayerID().value(), u1);
                EXPECT_TRUE(w.manager->currentlyPlaying()->isEmpty());
                EXPECT_FALSE(w.fileExists()); // reading registers the default; nothing is written
            }},
        {"two screens with one identifier: only the first takes part, in both modes",
            [] {
                World probe;
                const ScreenRef twin = FakeScreenProvider::makeScreen("DUMMY2", u1);
                const ScreenRef anonymous = FakeScreenProvider::makeScreen("X", std::nullopt);
                // Three screens are present, but the twin repeats the first identifier and the
                // last has none, which leaves one player. The probe World only lends its first
                // screen.
                World w({probe.s1, twin, anonymous}, individualWith({{u1, queueOf({"a"})}}));
                ASSERT_EQ(w.manager->current()->items().size(), 1);
                EXPECT_EQ(w.manager->current()->items()[0].screen(), probe.s1);
                w.manager->setDisplayMode(DisplayMode::mirrored);
                EXPECT_EQ(w.manager->current()->mirroredItem()->screens(), QList<ScreenRef>{probe.s1});
            }},
        {"index out of range or a display without queue: the player exists without an item",
            [] {
                // Two items have indexes 0 and 1, so 2 points past the end; the second display has
                // no queue at all. Both still get a player.
                World w({}, individualWith({{u1, queueOf({"a", "b"}, 2)}}));
                const auto players = w.manager->current()->items();
                ASSERT_EQ(players.size(), 2);
                EXPECT_EQ(players[0].id(), u1);
                EXPECT_FALSE(players[0].state.currentItem);
                EXPECT_FALSE(players[1].state.currentItem);
            }},
        {"saving an equal configuration writes, keeps the copy and still updates",
            [] {
                World w;
                QSignalSpy configurationSpy(w.manager.get(), &PlayerManager::configurationChanged);
                const int updates = w.logCount("Update triggered");
                w.manager->save(w.manager->configuration().value());
                EXPECT_TRUE(w.fileExists());
                // An equal configuration sends no change signal, so the file and the log have to
                // show that the save and the update took place.
                EXPECT_EQ(configurationSpy.count(), 0);
                EXPECT_EQ(w.logCount("Update triggered"), updates + 1);
            }},
        {"a mode switch publishes a new arrangement; an idle update republishes only what plays",
            [] {
                World w;
                int arrangements = 0;
                int playing = 0;
                // A sink is also called once when it is attached. After one idle update the
                // arrangement count is therefore still 1, while the playing count has reached 2.
                auto a = w.manager->current().sink([&](const auto&) { ++arrangements; });
                auto b = w.manager->currentlyPlaying().sink([&](const auto&) { ++playing; });
                w.manager->update();
                EXPECT_EQ(arrangements, 1);
                EXPECT_EQ(playing, 2);
                w.manager->setDisplayMode(DisplayMode::individual);
                EXPECT_EQ(arrangements, 2);
                EXPECT_FALSE(w.manager->current()->isMirrored());
                EXPECT_EQ(w.manager->selectedPlayerID().value(), u1);
            }},
        {"a chosen display stays selected while present and is selected again when it returns",
            [] {
                World w({}, individualWith({}));
                w.manager->selectPlayer(u2);
                EXPECT_EQ(w.manager->selectedPlayerID().value(), u2);
                // With its display gone, the selection falls back to the first screen, but the
                // choice of u2 is remembered and takes effect again below. Calling update()
                // directly keeps the row independent of the screen-change delay.
                w.screens.setScreens({w.s1});
                w.manager->update();
                EXPECT_EQ(w.manager->selectedPlayerID().value(), u1);
                w.screens.setScreens({w.s1, w.s2});
                w.manager->update();
                EXPECT_EQ(w.manager->selectedPlayerID().value(), u2);
            }},
        {"selecting none, the present selection or an unknown id changes nothing",
            [] {
                World w({}, individualWith({}));
                QSignalSpy spy(w.manager.get(), &PlayerManager::selectedPlayerIDChanged);
                w.manager->selectPlayer(std::nullopt);
                // u1 is selected already, as the first display. The last check shows that such an
                // automatic selection is not recorded as the user's choice.
                w.manager->selectPlayer(u1);
                w.manager->selectPlayer(u3);
                EXPECT_EQ(spy.count(), 0);
                EXPECT_EQ(w.manager->lastSelectedPlayerID(), std::nullopt);
            }},
        {"no screens: selection becomes none",
            [] {
                World w;
                // Done after construction, because World would replace an empty list with its
                // default screens.
                w.screens.setScreens({});
                w.manager->update();
                EXPECT_EQ(w.manager->selectedPlayerID().value(), std::nullopt);
                EXPECT_TRUE(w.manager->current()->items().isEmpty());
            }},
    });
}

TEST(PlayerManager, FollowsTheOtherProgramsWritesOnTheMainThread)
{
    World w;
    // A second UserDefaults object on the same directory plays the part of the other program.
    platform::UserDefaults other("suite", w.dir.path());
    auto otherKey = SharedSettings::makePlayerConfigurationKey(other);
    PlayerConfiguration changed;
    changed.playbackState = PlaybackState::playing;
    changed.mirrored = queueOf({"z"});
    otherKey.set(changed);
    // The notice is delivered through the event loop, so the test has to keep it running until the
    // manager's copy has changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.manager->configuration().value() == changed; }));
    EXPECT_EQ(*w.manager->currentlyPlaying(), QSet<QString>{"z"});

    // A change that leaves the copy as it is still runs an update.
    const int updates = w.logCount("Update triggered");
    // Gives the manager the value that the other side is about to write. The notice then brings
    // nothing new, and only the log can show the update.
    w.manager->setConfiguration(PlayerConfiguration());
    otherKey.set(PlayerConfiguration());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.logCount("Update triggered") > updates; }));
}

TEST(PlayerManager, ScreenChangesAreDebouncedOnFakeTime)
{
    World w;
    const int updates = w.logCount("Update triggered");
    for (int i = 0; i < 5; ++i) {
        w.screens.changeParameters();
        // Each change comes 150 ms after the one before and restarts the delay, so five changes
        // over 600 ms cause no update yet.
        w.clock.advance(std::chrono::milliseconds(150));
    }
    EXPECT_EQ(w.logCount("Screen configuration changed"), 0);
    // The last change is 150 ms old by now. These 49 ms make it 199, and the next one makes it
    // 200, when the single update runs.
    w.clock.advance(std::chrono::milliseconds(49));
    EXPECT_EQ(w.logCount("Screen configuration changed"), 0);
    w.clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(w.logCount("Screen configuration changed"), 1);
    EXPECT_EQ(w.logCount("Update triggered"), updates + 1);
    // A further second shows that the five changes were merged and that nothing is left waiting.
    w.clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(w.logCount("Screen configuration changed"), 1);
}

TEST(PlayerManager, Commands)
{
    runRows({
        {"setDisplayMode to the stored mode writes nothing",
            [] {
                World w;
                // A default configuration is mirrored already, so this asks for the mode in force.
                w.manager->setDisplayMode(DisplayMode::mirrored);
                EXPECT_FALSE(w.fileExists());
                EXPECT_EQ(w.manager->lastSelectedPlayerID(), std::nullopt);
            }},
        {"mirrored to individual with an empty mirrored queue changes only the mode",
            [] {
                PlayerConfiguration c;
                // The second display has a queue of its own, which an empty mirrored queue must
                // not overwrite.
                c.individual = {{u2, queueOf({"x"})}};
                World w({}, c);
                w.manager->setDisplayMode(DisplayMode::individual);
                EXPECT_EQ(w.stored().mode, DisplayMode::individual);
                EXPECT_EQ(w.stored().individual, c.individual);
            }},
        {"mirrored to individual without a selection copies to the first screen's display",
            [] {
                PlayerConfiguration c;
                // The index is 1 so that the comparison also shows the position being copied, not
                // just the items.
                c.mirrored = queueOf({"m1", "m2"}, 1);
                World w({}, c);
                w.manager->setDisplayMode(DisplayMode::individual);
                EXPECT_EQ(w.stored().individual.at(u1), c.mirrored);
                EXPECT_EQ(w.stored().mirrored, c.mirrored);
            }},
        {"mirrored to individual gives the mirrored queue to the target display only",
            [] {
                const QUuid u4("{40000000-0000-4000-8000-000000000004}");
                PlayerConfiguration c;
                c.mirrored = queueOf({"m1", "m2"}, 1);
                PlayerQueue switchedOff;
                switchedOff.isDisabled = true;
                // Covers three kinds of existing entry: a filled queue, an empty one and one
                // switched off. Only u1 has none, and it is also the target.
                c.individual = {{u2, queueOf({"own"})}, {u3, PlayerQueue{}}, {u4, switchedOff}};
                World w({FakeScreenProvider::makeScreen("DUMMY0", u1), FakeScreenProvider::makeScreen("DUMMY1", u2, QRect(1920, 0, 1920, 1080)),
                            FakeScreenProvider::makeScreen("DUMMY2", u3, QRect(3840, 0, 1920, 1080)),
                            FakeScreenProvider::makeScreen("DUMMY3", u4, QRect(5760, 0, 1920, 1080))},
                    c);
                w.manager->setDisplayMode(DisplayMode::individual);
                const DisplayQueues& stored = w.stored().individual;
                EXPECT_EQ(stored.at(u1), c.mirrored) << "the first arranged display is the target";
                EXPECT_EQ(idsOf(stored.at(u2)), QStringList{"own"});
                EXPECT_EQ(stored.at(u3), PlayerQueue{}) << "an empty queue stays empty";
                EXPECT_EQ(stored.at(u4), switchedOff) << "a display switched off stays off";
                // The three entries given above plus the new one for u1.
                EXPECT_EQ(stored.size(), 3u + 1u);
                EXPECT_EQ(w.stored().mirrored, c.mirrored);
            }},
        {"mirrored to individual without screens or queues copies nothing",
            [] {
                PlayerConfiguration c;
                c.mirrored = queueOf({"m1"});
                World probe;
                // A screen without an identifier gets no player, and no display has a queue, so
                // there is no target to copy to.
                World w({FakeScreenProvider::makeScreen("none", std::nullopt)}, c);
                w.manager->setDisplayMode(DisplayMode::individual);
                EXPECT_TRUE(w.stored().individual.empty());
            }},
        {"individual to mirrored takes the selected display's queue and gives it back later",
            [] {
                World w({}, individualWith({{u1, queueOf({"a"})}, {u2, queueOf({"b", "c"}, 1)}}));
                // The choice decides the whole round trip: u2's queue becomes the mirrored one,
                // and u2 gets the mirrored queue back at the end.
                w.manager->selectPlayer(u2);
                w.manager->setDisplayMode(DisplayMode::mirrored);
                EXPECT_EQ(idsOf(w.stored().mirrored), (QStringList{"b", "c"}));
                EXPECT_EQ(w.manager->lastSelectedPlayerID(), u2);
                // Changes the mirrored queue in between, so the way back has to deliver the new
                // content; u1 must still hold its old item.
                w.manager->play(item("n"));
                w.manager->setDisplayMode(DisplayMode::individual);
                EXPECT_EQ(idsOf(w.stored().individual.at(u2)), QStringList{"n"});
                EXPECT_EQ(idsOf(w.stored().individual.at(u1)), QStringList{"a"});
            }},
        {"play without any player warns and stores nothing",
            [] {
                World w({FakeScreenProvider::makeScreen("none", std::nullopt)});
                w.manager->play(item("a"));
                EXPECT_EQ(w.logCount("No available player found for playback."), 1);
                EXPECT_FALSE(w.fileExists());
            }},
        {"a change that cannot be stored is not taken as the configuration",
            [] {
                World w;
                // Stores a good state first, so that there is something to lose when the next
                // command fails.
                w.manager->play(item("a"));
                PlaylistItem unstorable = item("b");
                // NaN has no JSON form, so encoding this item fails. Both the suite and the
                // manager's copy must then still show only the first item.
                unstorable.duration = std::numeric_limits<double>::quiet_NaN();
                w.manager->play(unstorable);
                EXPECT_EQ(idsOf(w.stored().mirrored), QStringList{"a"});
                EXPECT_EQ(idsOf(w.manager->configuration().value().mirrored), QStringList{"a"});
            }},
        {"saving a configuration that cannot be stored keeps the stored one in effect",
            [] {
                World w;
                PlayerConfiguration good;
                good.mirrored = queueOf({"a"});
                w.manager->save(good);
                // Attached after the good save, so any signal counted here would come from the
                // failed one.
                QSignalSpy changed(w.manager.get(), &PlayerManager::configurationChanged);
                PlayerConfiguration bad = good;
                bad.mirrored.items.push_back(item("b"));
                bad.mirrored.items.back().duration = std::numeric_limits<double>::quiet_NaN();
                w.manager->save(bad);
                EXPECT_EQ(w.stored(), good);
                EXPECT_EQ(w.manager->configuration().value(), good);
                EXPECT_EQ(changed.count(), 0);
            }},
        {"play twice stores two request ids and plays",
            [] {
                World w;
                w.manager->play(item("a"));
                const auto first = w.stored().playbackRequestID;
                w.manager->play(item("a"));
                ASSERT_TRUE(first);
                // The item is the same both times, so only the request id tells the second request
                // from the first.
                EXPECT_NE(w.stored().playbackRequestID, first);
                EXPECT_EQ(w.stored().playbackState, PlaybackState::playing);
                // In mirrored mode the player goes by the first screen's identifier, logged in
                // upper case without braces.
                EXPECT_EQ(w.logCount("Playing Title a on player " + u1.toString(QUuid::WithoutBraces).toUpper()), 2);
            }},
        {"play on a disabled display replaces its queue with an enabled one-item queue",
            [] {
                PlayerQueue disabled = queueOf({"a", "b"});
                disabled.isDisabled = true;
                World w({}, individualWith({{u2, disabled}, {u1, queueOf({"k"})}}));
                w.manager->play(item("n"), u2);
                // Comparing the whole queue shows that the old items are gone and that the
                // disabled flag is cleared, since queueOf() leaves it at its default.
                PlayerQueue expected = queueOf({"n"});
                EXPECT_EQ(w.stored().individual.at(u2), expected);
                EXPECT_EQ(idsOf(w.stored().individual.at(u1)), QStringList{"k"});
            }},
        {"removing an item before the current one keeps the current item",
            [] {
                PlayerConfiguration c;
                c.playbackState = PlaybackState::playing;
                c.mirrored = queueOf({"A", "B", "C", "D"}, 1);
                World w({}, c);
                w.manager->removeItem("A");
                EXPECT_EQ(idsOf(w.stored().mirrored), (QStringList{"B", "C", "D"}));
                // The index has to move from 1 to 0 here; left at 1, it would make C the current
                // item.
                EXPECT_EQ(w.stored().mirrored.currentItem()->lumaveilId, "B");
            }},
        {"removing the last item at the index pulls the index back",
            [] {
                PlayerConfiguration c;
                c.mirrored = queueOf({"A", "B", "C", "D"}, 3);
                World w({}, c);
                w.manager->removeItem("D");
                // Three items remain, so index 3 is no longer valid and 2 is the last one that is.
                EXPECT_EQ(w.stored().mirrored.index, 2);
                EXPECT_EQ(w.logCount("Removed item D"), 1);
            }},
        {"removing an item keeps the queues that do not hold it as they are",
            [] {
                PlayerConfiguration c = individualWith({{u1, queueOf({"b"})}});
                // The helper sets individual mode, which is undone here so that the display's
                // queue belongs to the mode not in use.
                c.mode = DisplayMode::mirrored;
                c.mirrored = queueOf({"a", "b", "c"});
                World w({}, c);
                w.manager->removeItem("a");
                PlayerConfiguration expected = c;
                // The removed item was the current one at index 0; the index stays, and b moves
                // into its place.
                expected.mirrored = queueOf({"b", "c"});
                EXPECT_EQ(w.stored(), expected);
                EXPECT_EQ(w.manager->configuration().value(), expected);
                EXPECT_EQ(w.stored().individual.at(u1).items.front().url, QUrl("file:///v/b.mov"));
            }},
        {"removing the only item shown anywhere stops playback; an unknown one only logs",
            [] {
                // The second display holds the item twice, so both copies have to go for its queue
                // to end up empty.
                PlayerConfiguration c = individualWith({{u1, queueOf({"A"})}, {u2, queueOf({"A", "A"})}});
                c.playbackState = PlaybackState::playing;
                c.mirrored = queueOf({"A"});
                World w({}, c);
                w.manager->removeItem("A");
                EXPECT_EQ(w.stored().playbackState, PlaybackState::stopped);
                EXPECT_TRUE(w.stored().individual.at(u2).items.empty());
                w.manager->removeItem("zzz");
                EXPECT_EQ(w.logCount("No players were using item: zzz"), 1);
            }},
        {"disabling a display without queue gives it a disabled default queue; the last one stops playback",
            [] {
                PlayerConfiguration c = individualWith({{u1, queueOf({"a"})}});
                c.playbackState = PlaybackState::playing;
                World w({}, c);
                w.manager->togglePlayerDisabled(u2);
                PlayerQueue expected;
                expected.isDisabled = true;
                EXPECT_EQ(w.stored().individual.at(u2), expected);
                // The first display is still enabled, so playback goes on until it is switched off
                // as well.
                EXPECT_EQ(w.stored().playbackState, PlaybackState::playing);
                w.manager->togglePlayerDisabled(u1);
                EXPECT_EQ(w.stored().playbackState, PlaybackState::stopped);
                EXPECT_EQ(w.logCount(QStringLiteral("All displays disabled \u2014 stopping playback")), 1);
            }},
        {"togglePlayerDisabled in mirrored mode writes nothing",
            [] {
                World w;
                w.manager->togglePlayerDisabled(u1);
                EXPECT_FALSE(w.fileExists());
            }},
        {"playing with every display disabled re-enables the main screen's display",
            [] {
                PlayerQueue off;
                off.isDisabled = true;
                World w({}, individualWith({{u1, off}, {u2, off}}));
                // The main screen is made the second one, so the row can tell "main" from "first
                // in the list".
                w.screens.setMainScreen(w.s2);
                w.manager->setPlaybackState(PlaybackState::playing);
                EXPECT_FALSE(w.stored().individual.at(u2).isDisabled);
                EXPECT_TRUE(w.stored().individual.at(u1).isDisabled);
                EXPECT_EQ(w.stored().playbackState, PlaybackState::playing);
                w.manager->toggleGlobalPlayback();
                EXPECT_EQ(w.stored().playbackState, PlaybackState::stopped);
            }},
        {"playing in mirrored mode touches no display",
            [] {
                PlayerQueue off;
                off.isDisabled = true;
                PlayerConfiguration c;
                // The queues are disabled but belong to the mode not in use, so starting mirrored
                // playback must not enable them.
                c.individual = {{u1, off}, {u2, off}};
                World w({}, c);
                w.manager->toggleGlobalPlayback();
                EXPECT_EQ(w.stored().individual, c.individual);
                EXPECT_EQ(w.stored().playbackState, PlaybackState::playing);
                EXPECT_EQ(w.logCount("Resumed all players"), 1);
            }},
        {"shuffle off restores the playlist order and keeps the current item",
            [] {
                const QUuid playlistId = QUuid::createUuid();
                PlayerConfiguration c;
                c.mirrored = queueOf({"c", "a", "b"}, 0);
                c.mirrored.sourcePlaylistId = playlistId;
                c.mirrored.isShuffled = true;
                World w({}, c);
                // The playlist is stored after the manager was created, so it has to be found when
                // shuffle is switched off.
                SharedSettings::makePlaylistsKey(w.suite).set(
                    PlaylistsStore({Playlist(playlistId, "p", queueOf({"a", "b", "c", "d"}).items, QDateTime::currentDateTimeUtc())}));
                w.manager->setShuffled(false);
                // The order comes from the playlist, which also brings in d, an item the shuffled
                // queue did not have. The current item c moves from index 0 to 2.
                EXPECT_EQ(idsOf(w.stored().mirrored), (QStringList{"a", "b", "c", "d"}));
                EXPECT_EQ(w.stored().mirrored.index, 2);
                EXPECT_FALSE(w.stored().mirrored.isShuffled);
            }},
        {"shuffle off without a source playlist keeps the order; on keeps the current item",
            [] {
                PlayerConfiguration c;
                c.mirrored = queueOf({"c", "a", "b", "e", "f", "g"}, 4);
                World w({}, c);
                w.manager->setShuffled(true);
                // Index 4 is f. The shuffled order is not predictable, so the row checks the
                // current item and the size instead.
                EXPECT_EQ(w.stored().mirrored.currentItem()->lumaveilId, "f");
                EXPECT_EQ(w.stored().mirrored.items.size(), 6u);
                const QStringList shuffled = idsOf(w.stored().mirrored);
                w.manager->setShuffled(false);
                // With no playlist to take the order from, the shuffled order stays.
                EXPECT_EQ(idsOf(w.stored().mirrored), shuffled);
            }},
        {"a shuffled queue whose index was out of range ends at index 0",
            [] {
                World w({}, individualWith({{u1, queueOf({"a", "b"}, 7)}}));
                w.manager->setShuffled(true, u1);
                // Index 7 names none of the two items, so there is no current item to keep and the
                // index starts over.
                EXPECT_EQ(w.stored().individual.at(u1).index, 0);
                EXPECT_TRUE(w.stored().individual.at(u1).isShuffled);
            }},
        {"playback mode goes to the selected display's queue, or the mirrored one",
            [] {
                World w({}, individualWith({{u1, queueOf({"a"})}, {u2, queueOf({"b"})}}));
                w.manager->selectPlayer(u2);
                // Without a display argument the mode goes to the selected one, here u2; u1 keeps
                // the default mode.
                w.manager->setPlaybackMode(PlaybackMode::duration(60));
                EXPECT_EQ(w.stored().individual.at(u2).playbackMode, PlaybackMode::duration(60));
                EXPECT_EQ(w.stored().individual.at(u1).playbackMode, PlaybackMode());
                w.manager->setPlaybackMode(PlaybackMode::loops(3), u3); // no queue: nothing changes, still saved
                EXPECT_EQ(w.stored().individual.size(), 2u);
                w.manager->setDisplayMode(DisplayMode::mirrored);
                w.manager->setPlaybackMode(PlaybackMode::loops(2));
                EXPECT_EQ(w.stored().mirrored.playbackMode, PlaybackMode::loops(2));
            }},
        {"a command builds on the stored value, not on the manager's copy",
            [] {
                World w;
                platform::UserDefaults other("suite", w.dir.path());
                PlayerConfiguration theirs;
                theirs.mirrored = queueOf({"x", "y"}, 1);
                SharedSettings::makePlayerConfigurationKey(other).set(theirs);
                // The event loop has not run since the other write, so the manager's copy is out
                // of date. A command built on that copy would erase x and y.
                w.manager->setPlaybackState(PlaybackState::playing); // before the notice arrives
                EXPECT_EQ(idsOf(w.stored().mirrored), (QStringList{"x", "y"}));
                EXPECT_EQ(w.manager->configuration()->mirrored.index, 1);
            }},
    });
}

// A property list can hold a NaN where the stored form has a number; JSON cannot. A NaN duration is
// kept as it is (it never advances); an item's length that is not finite makes the item unreadable
// (field leniency), so the next command still stores the rest instead of dropping the whole
// configuration as unencodable.
TEST(PlayerManager, NonFiniteStoredNumbersDoNotCostTheConfigurationOnTheNextCommand)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    World w;
    const QString display = u1.toString(QUuid::WithoutBraces).toUpper();
    // Nothing is stored yet, so this reads the registered default, whose map is then edited by
    // hand to hold values that the typed key would not write.
    QVariantMap stored = w.suite.value("playerConfiguration").toMap();
    QVariantMap mirrored = stored.value("mirrored").toMap();
    QVariantMap kept = mirrored;
    kept["items"] = QVariantList{QVariantMap{{"lumaveilId", "a"}, {"title", "A"}, {"url", "file:///v/a.mov"}, {"thumbnailUrl", "file:///t/a.png"},
        {"type", "video"}, {"appVersion", "1"}}};
    kept["playbackMode"] = QVariantMap{{"type", "duration"}, {"value", nan}};
    QVariantMap badItem = kept["items"].toList().first().toMap();
    // The infinite length is the only difference from the readable item, so it alone makes this
    // one unreadable.
    badItem["duration"] = inf;
    QVariantMap lost = mirrored;
    lost["items"] = QVariantList{badItem};
    stored["mirrored"] = kept;
    // The entry is filed under the display's identifier in upper case without braces.
    stored["individual"] = QVariantMap{{display, lost}};
    w.suite.setValue("playerConfiguration", stored);

    const PlayerConfiguration read = w.key.value();
    ASSERT_EQ(read.mirrored.items.size(), 1u);
    // NaN is not equal even to itself, so it has to be tested with isnan() and not compared.
    EXPECT_TRUE(read.mirrored.playbackMode.isDuration() && std::isnan(read.mirrored.playbackMode.seconds()));
    EXPECT_TRUE(read.individual.empty()); // its only item is unreadable, so the queue is

    // This write succeeds only if everything that was read can be encoded again; otherwise the
    // stored state would not change to playing.
    w.manager->setPlaybackState(PlaybackState::playing);
    const QVariantMap after = w.suite.persistentDomain().value("playerConfiguration").toMap();
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.value("playbackState").toString(), "playing");
    EXPECT_EQ(w.stored().mirrored.items.size(), 1u);
    // Looks at the raw stored map, to show that the command wrote the NaN back and did not replace
    // it with a number.
    EXPECT_TRUE(std::isnan(after.value("mirrored").toMap().value("playbackMode").toMap().value("value").toDouble()));
}
