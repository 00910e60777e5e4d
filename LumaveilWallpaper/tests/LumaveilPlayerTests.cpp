/*
 * Tests the desktop player on two levels with fakes, and its window on a real display.
 * PlayerFixture builds a whole LumaveilPlayer over settings in a temporary folder; a test drives
 * it through the stored configuration, the model, the fake clock and the fake monitors, then reads
 * the outcome from the stored queue index and the fake backend. PlayerViewFixture leaves out the
 * player and its model and commands a PlayerView directly. The WallpaperWindowTest cases use real
 * windows, and some skip themselves when X11, icewm, ffmpeg or software OpenGL is not there.
 * Playback timers run on the fake clock, while window fades take real time and are waited for with
 * qWaitFor.
 */
#include "AgentTestSupport.h"

#include "LumaveilWallpaper/LockedScreenOcclusion.h"
#include "LumaveilWallpaper/LumaveilPlayer.h"
#include "Platform/Log/LogSink.h"
#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/Media/PlayerBackendFake.h"
#include "Platform/Media/VideoRenderItem.h"
#include "Platform/Media/tests/TestClips.h"

#include <QProcess>
#include <QSGRendererInterface>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace lumaveil;
using namespace agenttest;

namespace {

// The model, the fake screens and the key of the individual queue all use this one id, so
// individual.at(display) finds the queue a test has stored.
const QUuid display("{C0000000-0000-4000-8000-000000000003}");

// Members are destroyed in reverse order, so player, declared last, goes before the model, the
// monitors, the clock and the suite whose addresses it was handed. A new member that the player
// uses belongs above it.
struct PlayerFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults suite{QString::fromLatin1(SharedSettings::suiteName), dir.path()};
    PlayerConfigurationKey configurationKey = SharedSettings::makePlayerConfigurationKey(suite);
    tovrani::FakeClock clock;
    platform::FakeSleepMonitor sleepMonitor;
    platform::FakeOcclusionMonitor occlusion;
    platform::FakeScreenLockMonitor screenLock;
    // The player is given this combination and not the plain occlusion monitor, so a covering
    // window and the lock screen reach it over one path. Tests act on occlusion or screenLock and
    // leave this object alone.
    LockedScreenOcclusion covering{occlusion, screenLock};
    // Not owning: the backends belong to whoever called the factory. A QPointer turns null when
    // its backend is deleted, which is why tests accept either null or a backend that was shut
    // down.
    std::vector<QPointer<platform::PlayerBackendFake>> backends;
    // The screen name of each applied desktop picture, in order; the picture itself is not kept.
    std::vector<QString> appliedSnapshots;
    std::shared_ptr<PlayerModel> model;
    std::unique_ptr<LumaveilPlayer> player;

    // The key sits on the same suite as the player's settings, so a player that is already running
    // sees the change as a changed stored value.
    void setAerialCreation(bool enabled) { platform::DefaultsKey<bool>(QStringLiteral("enableAerialCreation"), true, suite).set(enabled); }

    static QImage redFrame()
    {
        QImage frame(4, 4, QImage::Format_RGB32);
        frame.fill(Qt::red);
        return frame;
    }

    // Stores the configuration, then builds model and player from it and waits until a video has
    // been asked to load. If an earlier player is still there, it lives until the new one has been
    // constructed, because the assignment deletes it last; most loops below therefore reset it
    // first.
    void start(const PlayerConfiguration& configuration, bool primary = true)
    {
        // Emptied so that the wait at the end looks at this player's backend and not at one from
        // an earlier start.
        backends.clear();
        // Written before the player exists, so that it finds the wanted queue and state from its
        // first read.
        configurationKey.set(configuration);
        pump();
        LumaveilPlayerEnvironment env;
        env.suite = &suite;
        env.clock = &clock;
        env.sleepMonitor = &sleepMonitor;
        env.occlusionMonitor = &covering;
        env.makeBackend = [this](WId) -> std::unique_ptr<platform::PlayerBackend> {
            auto backend = std::make_unique<platform::PlayerBackendFake>();
            backend->info.videoTrackCount = 1;
            backend->info.durationSeconds = 2;
            backend->info.nominalFrameRate = 24;
            backend->frame = redFrame();
            // Recorded before the return, since ownership leaves with the unique_ptr.
            backends.push_back(backend.get());
            return backend;
        };
        env.applySnapshot = [this](const QImage&, const platform::ScreenRef& screen) { appliedSnapshots.push_back(screen->name()); };
        // Both calls to at throw when there is no such entry, so an individual configuration needs
        // a queue for this display, and the chosen queue needs at least one item and an index
        // inside it.
        const PlayerQueue& q = configuration.mode == DisplayMode::mirrored ? configuration.mirrored : configuration.individual.at(display);
        const PlaylistItem current = q.items.at(size_t(q.index));
        model = std::make_shared<PlayerModel>(display, QStringLiteral("Display"), QRect(0, 0, 640, 360), current,
            QUrl::fromLocalFile(QStringLiteral("/cache/x.mov")), current.thumbnailUrl, configuration.playbackState, false);
        player = std::make_unique<LumaveilPlayer>(
            platform::FakeScreenProvider::makeScreen("Display", display, QRect(0, 0, 640, 360)), model, primary, env);
        // The backend is made some turns of the event loop after the player. The wait ends at the
        // first load, or after 20 pumps without an error of its own; a test would then fail at its
        // first use of the backend.
        for (int i = 0; i < 20 && (backends.empty() || !backends.back() || backends.back()->loadCount == 0); ++i)
            pump();
        pump();
    }

    // Stop on the player bar: the stored state, then the model as the coordinator hands it on.
    void stopPlayback()
    {
        PlayerConfiguration stopped = configurationKey.value();
        stopped.playbackState = PlaybackState::stopped;
        configurationKey.set(stopped);
        model->globalPlaybackState = PlaybackState::stopped;
        pump();
    }

    // Reads the settings and not the player, so an advance counts only once it has been written to
    // the store. An individual configuration must hold a queue for this display.
    std::int64_t storedIndex() const
    {
        const PlayerConfiguration c = configurationKey.value();
        return c.mode == DisplayMode::mirrored ? c.mirrored.index : c.individual.at(display).index;
    }

    void completeLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            backends.back()->completeLoop();
            // Pumping after each loop lets queued work, such as storing a new index, finish before
            // the next loop ends.
            pump();
        }
    }

    // Builds a playing, mirrored configuration with items item-0, item-1 and so on. With items set
    // to 0 the queue is empty and must be replaced before start, which takes the current item from
    // it.
    static PlayerConfiguration mirrored(PlaybackMode mode, int items = 3, bool looping = true)
    {
        PlayerConfiguration c;
        c.mode = DisplayMode::mirrored;
        c.playbackState = PlaybackState::playing;
        c.isLooping = looping;
        std::vector<PlaylistItem> list;
        for (int i = 0; i < items; ++i)
            list.push_back(item(QStringLiteral("item-%1").arg(i)));
        c.mirrored = queue(list, mode);
        return c;
    }
};

} // namespace

// A count of 3 holds the first item through two loop ends and moves at the third. Counts of 0 and
// -2 behave as 1, so a useless stored number still moves the queue on.
TEST_F(PlayerFixture, LoopsModeAdvancesAfterTheConfiguredNumberOfLoops)
{
    struct Case {
        std::int64_t loops;
        int loopsToFirstAdvance;
    };
    for (const Case c : {Case{1, 1}, Case{3, 3}, Case{0, 1}, Case{-2, 1}}) {
        start(mirrored(PlaybackMode::loops(c.loops)));
        // For a count of one this completes no loop at all, so the check after it shows that
        // starting alone moves nothing.
        completeLoops(c.loopsToFirstAdvance - 1);
        EXPECT_EQ(storedIndex(), 0) << "loops(" << c.loops << ")";
        completeLoops(1);
        EXPECT_EQ(storedIndex(), 1) << "loops(" << c.loops << ")";
        // The old player goes before the next start writes a new configuration, so that it cannot
        // react to it.
        player.reset();
    }
}

// A property list can hold a NaN duration, which no timer can count: the queue stays where it is, also
// when a loop of the video ends, and the stored mode is the one read.
TEST_F(PlayerFixture, AStoredNaNDurationNeverAdvancesAndIsKept)
{
    start(mirrored(PlaybackMode::loops(5)));
    // The NaN is put into the raw stored map, past the typed key. Each toMap returns a copy, so
    // every changed level has to be put back into its parent before the whole map is stored again.
    QVariantMap stored = suite.value(QStringLiteral("playerConfiguration")).toMap();
    QVariantMap queue = stored.value(QStringLiteral("mirrored")).toMap();
    queue[QStringLiteral("playbackMode")] =
        QVariantMap{{QStringLiteral("type"), QStringLiteral("duration")}, {QStringLiteral("value"), std::nan("")}};
    stored[QStringLiteral("mirrored")] = queue;
    suite.setValue(QStringLiteral("playerConfiguration"), stored);
    pump();
    EXPECT_FALSE(player->hasAdvanceTimer());
    // Both things that could move the queue are tried: three loop ends, then an hour on the clock.
    completeLoops(3);
    advance(clock, 3600 * 1000);
    EXPECT_EQ(storedIndex(), 0);
    // NaN is unequal to itself, so the mode is checked by kind and with isnan; an equality check
    // would fail on the right value.
    const PlaybackMode mode = configurationKey.value().mirrored.playbackMode;
    EXPECT_TRUE(mode.isDuration() && std::isnan(mode.seconds()));
    // Read once more as raw data, which shows that the stored number itself was not replaced by
    // something the typed key merely reads as NaN.
    const QVariant value = suite.value(QStringLiteral("playerConfiguration"))
                               .toMap()
                               .value(QStringLiteral("mirrored"))
                               .toMap()
                               .value(QStringLiteral("playbackMode"))
                               .toMap()
                               .value(QStringLiteral("value"));
    EXPECT_TRUE(std::isnan(value.toDouble()));
}

TEST_F(PlayerFixture, ANonPrimaryPlayerNeverAdvances)
{
    // With loops(1) a primary player would move at the first loop end, so three without a move
    // show that the primary flag decides.
    start(mirrored(PlaybackMode::loops(1)), false);
    completeLoops(3);
    advance(clock, 100);
    EXPECT_EQ(storedIndex(), 0);
}

TEST_F(PlayerFixture, DurationModeAdvancesEveryIntervalOnFakeTime)
{
    start(mirrored(PlaybackMode::duration(30), 2));
    // 29,900 ms and then 100 ms land exactly on the 30 s limit: the index is 0 just before it and
    // 1 at it. The next full interval goes from 1, the last of two items, back to 0, so the timer
    // also starts again after an advance.
    clock.advance(tovrani::Milliseconds(29900));
    pump();
    EXPECT_EQ(storedIndex(), 0);
    clock.advance(tovrani::Milliseconds(100));
    pump();
    EXPECT_EQ(storedIndex(), 1);
    clock.advance(tovrani::Milliseconds(30000));
    pump();
    EXPECT_EQ(storedIndex(), 0) << "the last item wraps while looping";
}

TEST_F(PlayerFixture, TheLastItemStaysWithoutLoopingAndADisabledQueueIsNeverRewritten)
{
    PlayerConfiguration last = mirrored(PlaybackMode::loops(1), 2, false);
    // Starts on the last of two items with looping off, so the loop end has nowhere to go.
    last.mirrored.index = 1;
    start(last);
    completeLoops(1);
    EXPECT_EQ(storedIndex(), 1);
    player.reset();

    PlayerConfiguration individual;
    individual.mode = DisplayMode::individual;
    individual.playbackState = PlaybackState::playing;
    // The operator creates the entry for this display, which start and storedIndex then look up
    // with at.
    individual.individual[display] = queue({item("a"), item("b")});
    individual.individual[display].isDisabled = true;
    start(individual);
    advance(clock, 500);
    completeLoops(2);
    EXPECT_EQ(storedIndex(), 0);
    EXPECT_TRUE(player->playerView().isPaused()) << "a disabled display pauses";
    player.reset();

    // The mirrored queue's flag pauses nothing and stops no advance.
    PlayerConfiguration disabledMirror = mirrored(PlaybackMode::loops(1));
    disabledMirror.mirrored.isDisabled = true;
    start(disabledMirror);
    advance(clock, 500);
    EXPECT_FALSE(player->playerView().isPaused());
    completeLoops(1);
    EXPECT_EQ(storedIndex(), 1);
}

// Three loops are configured and two are counted before the restart. Two more, four in all, must
// leave the index at 0, and only the fifth moves it; had the count carried on, the third would
// have.
TEST_F(PlayerFixture, TheLoopCountRestartsWhenTheAdvanceIsScheduledAgain)
{
    struct Case {
        const char* name;
        // Run between the two counted loops and the rest; each case reaches the rescheduling by
        // another way.
        std::function<void()> restart;
    };
    const Case cases[] = {
        {"a new item",
            [this] {
                // The model is changed by hand while the stored queue stays as it was, so the
                // index still starts from 0 after the change of video.
                model->originalContent = item("other");
                model->resolvedVideoURL = QUrl::fromLocalFile(QStringLiteral("/cache/other.mov"));
                // completeLoops works on the newest backend, so the second one must exist first;
                // otherwise the loops would end on the outgoing video.
                for (int i = 0; i < 20 && backends.size() < 2; ++i)
                    pump();
                pump();
            }},
        {"wake",
            [this] {
                sleepMonitor.sleep();
                sleepMonitor.wake();
            }},
        {"a primary change", [this] { player->scheduleAdvanceTimer(); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        start(mirrored(PlaybackMode::loops(3)));
        completeLoops(2);
        test.restart();
        completeLoops(2);
        EXPECT_EQ(storedIndex(), 0);
        completeLoops(1);
        EXPECT_EQ(storedIndex(), 1);
        player.reset();
    }
}

// Re-syncing has to come before the step. In the first case index 1 of p0, p2, p4 is p2, which is
// at 2 in the full playlist, so one step stores 3. Stepping first would reach p4 and store 4,
// jumping over p3.
TEST_F(PlayerFixture, AStaleQueueIsResyncedToItsPlaylistKeepingTheCurrentItem)
{
    Playlist playlist = Playlist::make(QStringLiteral("Five"), {item("p0"), item("p1"), item("p2"), item("p3"), item("p4")});
    Playlist shrunk = Playlist::make(QStringLiteral("Three"), {item("s0"), item("s1"), item("s2")});
    // The playlists are stored before any player starts, because a queue names its playlist only
    // by id.
    SharedSettings::makePlaylistsKey(suite).set(PlaylistsStore({playlist, shrunk}));
    struct Case {
        const char* name;
        std::vector<PlaylistItem> items;
        QUuid source;
        std::int64_t index;
        size_t storedCount;
        std::int64_t storedIndex;
    };
    const Case cases[] = {
        {"3 items from a playlist that now has 5: re-synced, p2 sits at 2, then one step on", {item("p0"), item("p2"), item("p4")}, playlist.id, 1, 5,
            3},
        {"5 items from a playlist that now has 3: left alone", {item("s0"), item("s1"), item("s2"), item("x3"), item("x4")}, shrunk.id, 1, 5, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Assigning c.mirrored below replaces the whole queue, its playback mode included. What
        // remains from this call is the display mode, the playing state and the looping flag.
        PlayerConfiguration c = mirrored(PlaybackMode::loops(1), 0);
        c.mirrored = queue(test.items);
        c.mirrored.sourcePlaylistId = test.source;
        c.mirrored.index = test.index;
        start(c);
        completeLoops(1);
        const PlayerConfiguration stored = configurationKey.value();
        // Both cases end with five items: the first because it grew from three to match its
        // playlist, the second because a queue longer than its playlist is not cut down.
        EXPECT_EQ(stored.mirrored.items.size(), test.storedCount);
        EXPECT_EQ(stored.mirrored.index, test.storedIndex);
        player.reset();
    }
}

// Every case goes through the same steps, so a window, several windows and the lock screen must
// share the same delay before the pause and the same immediate resume.
TEST_F(PlayerFixture, CoveringPausesHalfASecondLaterAndUncoveringResumesAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(bool)> cover;
    };
    const Case cases[] = {
        {"a window over the whole display", [this](bool on) { occlusion.setWindows(on ? QList<QRect>{QRect(-10, -10, 700, 400)} : QList<QRect>{}); }},
        {"two windows that together hide it",
            [this](bool on) {
                // The first window spans columns 0 to 399 and the second 300 to 639. Neither hides
                // the 640-wide display alone, so the areas have to be joined, and the overlap must
                // not be counted twice.
                occlusion.setWindows(on ? QList<QRect>{QRect(0, 0, 400, 360), QRect(300, 0, 340, 360)} : QList<QRect>{});
            }},
        {"the lock screen", [this](bool on) { screenLock.lock(on); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        start(mirrored(PlaybackMode::loops(5)));
        advance(clock, 500); // the window fades in
        ASSERT_TRUE(player->window().isVisible());
        ASSERT_FALSE(player->playerView().isPaused());
        test.cover(true);
        // The state is read 400 ms and 600 ms after covering, on either side of the half second.
        advance(clock, 400);
        EXPECT_FALSE(player->playerView().isPaused());
        advance(clock, 200);
        EXPECT_TRUE(player->playerView().isPaused());
        EXPECT_FALSE(backends.back()->playing);
        test.cover(false);
        // Only events are handled here and the clock stands still, so a resume that waited for a
        // timer would fail.
        pump();
        EXPECT_FALSE(player->playerView().isPaused());
        EXPECT_TRUE(backends.back()->playing);

        // Uncovered within the half second: no pause at all.
        test.cover(true);
        // Uncovered after 300 ms, then watched until 900 ms after covering. The pending pause has
        // to be cancelled, or it would strike at 500 ms although nothing covers the display any
        // more.
        advance(clock, 300);
        test.cover(false);
        advance(clock, 600);
        EXPECT_FALSE(player->playerView().isPaused());
        EXPECT_TRUE(backends.back()->playing);
    }
}

TEST_F(PlayerFixture, APartlyVisibleDisplayKeepsPlaying)
{
    start(mirrored(PlaybackMode::loops(5)));
    advance(clock, 500);
    ASSERT_TRUE(backends.back()->playing);
    // All but a strip of ten pixels, in one window or in several.
    for (const QList<QRect>& windows : {QList<QRect>{QRect(0, 0, 630, 360)}, QList<QRect>{QRect(0, 0, 640, 200), QRect(0, 210, 640, 150)},
             QList<QRect>{QRect(0, 0, 640, 350), QRect(700, 350, 100, 100)}}) {
        // What stays visible is columns 630 to 639, then rows 200 to 209, then rows 350 to 359.
        // The window at x 700 in the last list lies to the right of the 640-wide display and hides
        // none of it.
        occlusion.setWindows(windows);
        // Twice the half second that a pause takes, so a delayed pause would have shown by now.
        advance(clock, 1000);
        EXPECT_FALSE(player->playerView().isPaused()) << windows.size() << " window(s)";
        EXPECT_TRUE(backends.back()->playing);
    }
}

TEST_F(PlayerFixture, SleepPausesAndStopsTheTimerUntilWake)
{
    start(mirrored(PlaybackMode::duration(30)));
    advance(clock, 500);
    // Nothing is pumped between the sleep or wake signal and the checks, so the player has to
    // respond within the signal itself and not in a later turn of the event loop.
    sleepMonitor.sleep();
    EXPECT_TRUE(player->playerView().isPaused());
    EXPECT_FALSE(player->hasAdvanceTimer());
    sleepMonitor.wake();
    EXPECT_FALSE(player->playerView().isPaused());
    EXPECT_TRUE(player->hasAdvanceTimer());
}

// Checks both that a timer exists and what it does, since a timer that exists but is set wrongly
// would pass the first check alone.
TEST_F(PlayerFixture, OnlyAPrimaryPlayerInDurationModeRunsATimer)
{
    constexpr int hourMs = 3600 * 1000;
    struct Case {
        const char* name;
        PlaybackMode mode;
        bool primary;
        bool runsTimer;
        int waitMs;
        std::int64_t index;
    };
    // Zero, negative, NaN and infinite durations get no timer. 1e300 seconds does get one,
    // although that many milliseconds fit in no built-in integer type; the hour of waiting shows
    // that the length does not overflow into a short one.
    const Case cases[] = {
        {"duration(30)", PlaybackMode::duration(30), true, true, 30000, 1},
        {"duration(0) never advances", PlaybackMode::duration(0), true, false, hourMs, 0},
        {"a negative duration never advances", PlaybackMode::duration(-30), true, false, hourMs, 0},
        {"a duration that is not a number never advances", PlaybackMode::duration(std::nan("")), true, false, hourMs, 0},
        {"an endless duration never advances", PlaybackMode::duration(std::numeric_limits<double>::infinity()), true, false, hourMs, 0},
        {"a short duration", PlaybackMode::duration(0.5), true, true, 500, 1},
        {"a duration longer than any timer waits", PlaybackMode::duration(1e300), true, true, hourMs, 0},
        {"loops", PlaybackMode::loops(3), true, false, hourMs, 0},
        {"not primary", PlaybackMode::duration(30), false, false, hourMs, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        start(mirrored(test.mode), test.primary);
        EXPECT_EQ(player->hasAdvanceTimer(), test.runsTimer);
        // One jump of the clock: exactly the duration where an advance is expected, and an hour
        // where none is.
        clock.advance(tovrani::Milliseconds(test.waitMs));
        pump();
        EXPECT_EQ(storedIndex(), test.index);
        player.reset();
    }
}

TEST_F(PlayerFixture, WhileStoppedOcclusionLeavesTheViewPausedAndTheWindowFadesOut)
{
    // Without lock-screen support the frame is the desktop picture, so the window may go.
    setAerialCreation(false);
    start(mirrored(PlaybackMode::loops(5)));
    advance(clock, 500);
    ASSERT_TRUE(player->window().isVisible());
    ASSERT_TRUE(backends.back()->playing);

    stopPlayback();
    EXPECT_TRUE(player->playerView().isPaused());
    EXPECT_FALSE(backends.back()->playing);
    // The fade runs on real time, so advancing the fake clock would not finish it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !player->window().isVisible(); }, 2000)) << "the window fades out";

    // Capturing begins after the stop, so the message looked for below must come from the
    // occlusion changes.
    platform::ScopedLogCapture log;
    occlusion.setWindows({QRect(0, 0, 600, 360)});
    advance(clock, 600);
    occlusion.setWindows({});
    // Longer than the half-second delay, so that a late pause or resume would also have happened
    // before the checks.
    advance(clock, 600);
    EXPECT_TRUE(player->playerView().isPaused());
    EXPECT_FALSE(backends.back()->playing) << "uncovering a stopped player must not resume it";
    const auto records = log.records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
        [](const platform::LogRecord& r) { return r.message.contains(QStringLiteral("Player is not in playing state, skipping pause update")); }));
}

// Nothing shows the lock-screen store's aerials here, so with support on the stopped display's window keeps
// the paused frame: the desktop shows a still of what played, until support is turned off.
TEST_F(PlayerFixture, StoppedWithLockScreenSupportOnTheWindowKeepsThePausedFrame)
{
    setAerialCreation(true);
    start(mirrored(PlaybackMode::loops(5)));
    advance(clock, 500);
    // Waits for full opacity first; a fade-in still running would look like the fade-out that the
    // later check rules out.
    ASSERT_TRUE(QTest::qWaitFor([this] { return player->window().isVisible() && player->window().opacity() == 1.0; }, 2000));

    stopPlayback();
    EXPECT_TRUE(player->playerView().isPaused());
    EXPECT_FALSE(backends.back()->playing);
    // The condition is meant to stay false, so this line watches the window for the whole second.
    // A window that goes, or only starts to fade, ends the wait early and fails the test.
    EXPECT_FALSE(QTest::qWaitFor([this] { return !player->window().isVisible() || player->window().opacity() < 1.0; }, 1000))
        << "the window fades out: the desktop goes black";
    EXPECT_EQ(backends.back()->loadCount, 1) << "the still is the frame that played";

    // The setting changes while the player stays stopped, so the window has to follow the stored
    // value by itself: away when support goes off, back at full opacity when it comes on, with the
    // video still paused.
    setAerialCreation(false);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !player->window().isVisible(); }, 2000)) << "the desktop picture takes over";
    setAerialCreation(true);
    EXPECT_TRUE(QTest::qWaitFor([this] { return player->window().isVisible() && player->window().opacity() == 1.0; }, 2000));
    EXPECT_FALSE(backends.back()->playing);

    // A disabled display shows nothing, stopped or not.
    model->isIndividuallyDisabled = true;
    EXPECT_TRUE(QTest::qWaitFor([this] { return !player->window().isVisible(); }, 2000));
}

// Both starting states are tried, because a capture follows the setting at the time a frame is
// asked for and not the one the player was created with.
TEST_F(PlayerFixture, FramesBecomeTheDesktopPictureExactlyWhileAerialCreationIsOff)
{
    // Made while aerial creation is on: nothing, until it is turned off and a frame is asked for.
    setAerialCreation(true);
    start(mirrored(PlaybackMode::loops(5)));
    advance(clock, 1500);
    EXPECT_TRUE(appliedSnapshots.empty());
    setAerialCreation(false);
    // The capture is only started here; its result is looked for after the clock has moved.
    tovrani::spawn(player->captureSnapshot());
    advance(clock, 1500);
    // Comparing the whole list checks the number of pictures as well as the screen they were meant
    // for.
    EXPECT_EQ(appliedSnapshots, std::vector<QString>{QStringLiteral("Display")});
    player.reset();

    // Made while it is off: the frame after the first item, then every requested one, until it is on again.
    appliedSnapshots.clear();
    start(mirrored(PlaybackMode::loops(5)));
    advance(clock, 1500);
    EXPECT_EQ(appliedSnapshots, std::vector<QString>{QStringLiteral("Display")});
    backends.back()->frame = redFrame(); // the fake hands its frame out once
    tovrani::spawn(player->captureSnapshot());
    advance(clock, 1500);
    EXPECT_EQ(appliedSnapshots.size(), 2u);
    setAerialCreation(true);
    backends.back()->frame = redFrame();
    tovrani::spawn(player->captureSnapshot());
    advance(clock, 1500);
    EXPECT_EQ(appliedSnapshots.size(), 2u);
}

TEST_F(PlayerFixture, DestroyTearsDownOnceAndLaterEventsDoNothing)
{
    start(mirrored(PlaybackMode::loops(1)));
    advance(clock, 500);
    ASSERT_TRUE(player->window().isVisible());
    // A copy of the QPointer, because destroy may delete the backend; the checks below hold for a
    // deleted backend as well as for one that is only shut down.
    const QPointer<platform::PlayerBackendFake> backend = backends.back();
    platform::ScopedLogCapture log;
    player->destroy();
    // The second call must find nothing left to do; the log is searched for exactly one teardown
    // message.
    player->destroy();
    const auto records = log.records();
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                  [](const platform::LogRecord& r) { return r.message.contains(QStringLiteral("🗑️ Destroying player for screen: Display")); }),
        1);
    EXPECT_FALSE(player->window().isVisible());
    EXPECT_EQ(player->window().opacity(), 0);
    EXPECT_TRUE(player->playerView().isDisposed());
    EXPECT_TRUE(!backend || backend->shutDown);

    // Each source the player listened to is stirred once: the model, the sleep monitor and the old
    // video. A connection left in place would show the window again or, with loops(1), move the
    // stored index from 0 to 1.
    model->globalPlaybackState = PlaybackState::playing;
    model->isIndividuallyDisabled = false;
    sleepMonitor.wake();
    if (backend)
        backend->completeLoop();
    advance(clock, 1000);
    EXPECT_FALSE(player->window().isVisible());
    EXPECT_EQ(storedIndex(), 0);
}

namespace {

// The view is declared last and so is destroyed first, while the host window, the clock and the
// suite it was built on still exist.
struct PlayerViewFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults suite{QString::fromLatin1(SharedSettings::suiteName), dir.path()};
    tovrani::FakeClock clock;
    QWindow host;
    std::vector<QPointer<platform::PlayerBackendFake>> backends;
    // One colour for each backend made, in order: hue 0, then 60, then 120, repeating from the
    // seventh. The last entry is the colour of the newest video.
    std::vector<QColor> colours;
    // Raised by onLoopCompleted, so it counts the loops the view reports, not those the videos
    // complete.
    int loops = 0;
    std::unique_ptr<PlayerView> view;

    void SetUp() override
    {
        view = std::make_unique<PlayerView>(
            QStringLiteral("ABC"), true, &host,
            [this](WId) -> std::unique_ptr<platform::PlayerBackend> {
                auto backend = std::make_unique<platform::PlayerBackendFake>();
                backend->info.videoTrackCount = 1;
                backend->info.durationSeconds = 2;
                backend->info.nominalFrameRate = 24;
                // Each video shows its own colour, so a frame tells which video it came from.
                colours.push_back(QColor::fromHsv(int(colours.size()) * 60 % 360, 255, 255));
                backend->frame = QImage(4, 4, QImage::Format_RGB32);
                backend->frame.fill(colours.back());
                backends.push_back(backend.get());
                return backend;
            },
            suite, clock);
        view->onLoopCompleted = [this] { ++loops; };
    }

    void setAerialCreation(bool enabled) { platform::DefaultsKey<bool>(QStringLiteral("enableAerialCreation"), true, suite).set(enabled); }

    // Sets the item and lets its player be built.
    void load(const std::optional<PlaylistItem>& next)
    {
        view->setItem(next);
        // The backend is not there when setItem returns; without the pump, backends would still
        // lack the new entry.
        pump();
    }

    // Matches parts of messages, so a fixed beginning such as "Failed to capture snapshot: "
    // counts a failure whatever its reason.
    static int count(const platform::ScopedLogCapture& log, const QString& text)
    {
        const auto records = log.records();
        return int(std::count_if(records.begin(), records.end(), [&text](const platform::LogRecord& r) { return r.message.contains(text); }));
    }

    static int plays(const platform::PlayerBackendFake& backend) { return int(backend.calls.count(QStringLiteral("play"))); }
};

} // namespace

TEST_F(PlayerViewFixture, PlayPauseAndStopReachTheVideoAndRepeatsOnlySkipWhereTheyShould)
{
    load(item("a"));
    // The reference holds only while this item stays loaded, so the test sets no other item.
    auto& backend = *backends.back();
    ASSERT_TRUE(view->contentView()->hasPlayer());

    view->setPlaybackState(PlaybackState::playing);
    EXPECT_TRUE(backend.playing);
    view->setPaused(true);
    EXPECT_FALSE(backend.playing);
    {
        // The capture lives in a block of its own, so that its count covers just the repeated
        // call.
        platform::ScopedLogCapture log;
        view->setPaused(true);
        EXPECT_EQ(count(log, QStringLiteral("Skipping pause update: already true")), 1);
        EXPECT_EQ(backend.calls.count(QStringLiteral("pause")), 1) << "a repeated pause does not reach the video";
    }

    // Playing again, even while already playing, clears the pause and plays once more.
    const int before = plays(backend);
    view->setPlaybackState(PlaybackState::playing);
    EXPECT_FALSE(view->isPaused());
    EXPECT_TRUE(view->actualPlaybackState.value() == PlaybackState::playing);
    EXPECT_FALSE(view->actualIsPaused.value());
    // Unlike a repeated pause or stop, a repeated play is passed on, hence two more plays than
    // before.
    view->setPlaybackState(PlaybackState::playing);
    EXPECT_EQ(plays(backend), before + 2);

    view->setPlaybackState(PlaybackState::stopped);
    EXPECT_FALSE(backend.playing);
    EXPECT_EQ(backend.seekCount, 1) << "stopping goes back to the start";
    {
        platform::ScopedLogCapture log;
        view->setPlaybackState(PlaybackState::stopped);
        EXPECT_EQ(count(log, QStringLiteral("Skipping playback update: already stopped")), 1);
        EXPECT_EQ(backend.seekCount, 1);
    }
}

TEST_F(PlayerViewFixture, SetItemSkipsTheLoadedItemAndNoneClearsTheView)
{
    load(item("a"));
    ASSERT_EQ(backends.size(), 1u);
    {
        platform::ScopedLogCapture log;
        // The same item again. A reload would show as a second backend once the events have been
        // pumped.
        load(item("a"));
        EXPECT_EQ(backends.size(), 1u);
        EXPECT_EQ(count(log, QStringLiteral("Skipping update: Item already loaded (a)")), 1);
    }
    platform::ScopedLogCapture log;
    // With no item the log says "unknown" in place of an id, and the video is dropped without
    // another taking its place.
    load(std::nullopt);
    EXPECT_EQ(count(log, QStringLiteral("setItem unknown")), 1);
    EXPECT_EQ(view->contentView(), nullptr);
    EXPECT_FALSE(view->item().has_value());
    EXPECT_TRUE(!backends.front() || backends.front()->shutDown);
}

TEST_F(PlayerViewFixture, ANewItemKeepsThePrimaryLoopSignalAndTheOldVideoGoesAfterTheTransition)
{
    load(item("a"));
    view->setPrimaryPlayer(true);
    backends.back()->completeLoop();
    EXPECT_EQ(loops, 1);

    load(item("b"));
    ASSERT_EQ(backends.size(), 2u);
    // Held as a QPointer because the old video is deleted or shut down while the clock advances
    // below.
    QPointer<platform::PlayerBackendFake> first = backends.front();
    EXPECT_TRUE(view->contentView()->isPrimaryPlayer) << "the new video takes the primary flag of the old one";
    backends.back()->completeLoop();
    EXPECT_EQ(loops, 2);
    ASSERT_TRUE(first);
    // Both videos are alive during the transition. If the old one still reported, a loop end in
    // that time would count twice and the queue could move too early.
    first->completeLoop();
    EXPECT_EQ(loops, 2) << "the outgoing video no longer counts loops";

    // Stops 50 ms before the end of the transition and then goes 50 ms past it.
    advance(clock, PlayerView::transitionDurationMs - 50);
    EXPECT_TRUE(first && !first->shutDown) << "the old video stays for the transition";
    advance(clock, 100);
    EXPECT_TRUE(!first || first->shutDown);

    view->setPrimaryPlayer(false);
    backends.back()->completeLoop();
    EXPECT_EQ(loops, 2) << "a view that is not primary reports no loops";
}

TEST_F(PlayerViewFixture, FramesAreCapturedOnlyWithoutAerialCreationAndOnlyFromTheCurrentVideo)
{
    // Aerial creation on: nothing at all.
    load(item("a"));
    {
        platform::ScopedLogCapture log;
        tovrani::spawn(view->captureSnapshot());
        advance(clock, 2000);
        EXPECT_FALSE(view->snapshotImage.value().has_value());
        // Skipping because of the setting is not a failure, so nothing is logged as one.
        EXPECT_EQ(count(log, QStringLiteral("Failed to capture snapshot")), 0);
    }

    setAerialCreation(false);
    load(std::nullopt);
    {
        platform::ScopedLogCapture log;
        tovrani::spawn(view->captureSnapshot());
        pump();
        EXPECT_EQ(count(log, QStringLiteral("Failed to capture snapshot: No content view")), 1);
    }

    // A new item is captured 1 s later; an item replaced before its capture is dropped.
    load(item("b"));
    // b is set at 0 ms and c at 500 ms. At 1,100 ms b's capture would be overdue while c has
    // waited only 600 ms, so there must be no frame; 500 ms later c's second has passed.
    advance(clock, 500);
    load(item("c"));
    advance(clock, 600);
    EXPECT_FALSE(view->snapshotImage.value().has_value()) << "b's capture was dropped";
    advance(clock, 500);
    ASSERT_TRUE(view->snapshotImage.value().has_value());
    EXPECT_EQ(view->snapshotImage.value()->pixel(0, 0), colours.back().rgb()) << "the frame is c's";

    // A failing grab leaves the last frame.
    const QImage last = *view->snapshotImage.value();
    // A null image makes the grab fail. The previous frame is compared afterwards, since an empty
    // or cleared snapshot would lose the picture already in use.
    backends.back()->frame = QImage();
    platform::ScopedLogCapture log;
    tovrani::spawn(view->captureSnapshot());
    advance(clock, 1100);
    EXPECT_EQ(count(log, QStringLiteral("Failed to capture snapshot: ")), 1);
    EXPECT_EQ(*view->snapshotImage.value(), last);
}

// Every command is sent to the disposed view, and each value must read as if it had not been:
// stopped, not paused, speed 1.0, no snapshot.
TEST_F(PlayerViewFixture, ADisposedViewIgnoresEveryCommand)
{
    setAerialCreation(false);
    load(item("a"));
    view->setPlaybackState(PlaybackState::playing);
    view->dispose();
    EXPECT_TRUE(view->actualPlaybackState.value() == PlaybackState::stopped);
    EXPECT_EQ(view->contentView(), nullptr);

    load(item("b"));
    view->setPlaybackState(PlaybackState::playing);
    view->setPaused(true);
    view->setPlaybackSpeed(1.5);
    view->setPrimaryPlayer(true);
    tovrani::spawn(view->captureSnapshot());
    advance(clock, 1500);
    // Still only a's backend: setting b must not build a video for a view that is finished.
    EXPECT_EQ(backends.size(), 1u);
    EXPECT_EQ(view->contentView(), nullptr);
    EXPECT_TRUE(view->playbackState() == PlaybackState::stopped);
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(view->playbackSpeed(), 1.0);
    EXPECT_FALSE(view->snapshotImage.value().has_value());
}

TEST(WallpaperWindowTest, TheWindowFollowsItsScreenAndOnlyARealChangeMovesIt)
{
    const auto left = platform::FakeScreenProvider::makeScreen("Left", display, QRect(0, 0, 640, 360));
    const auto right = platform::FakeScreenProvider::makeScreen("Right", display, QRect(640, 0, 800, 600));
    WallpaperWindow window(left);
    EXPECT_EQ(window.geometry(), QRect(0, 0, 640, 360));
    EXPECT_FALSE(window.isVisible());
    {
        platform::ScopedLogCapture log;
        // Neither a refresh with unchanged bounds nor assigning the same screen again may log a
        // move.
        window.updateFrame();
        window.assign(left);
        const auto records = log.records();
        EXPECT_FALSE(std::any_of(
            records.begin(), records.end(), [](const platform::LogRecord& r) { return r.message.contains(QStringLiteral("Updating frame")); }));
    }
    platform::ScopedLogCapture log;
    window.assign(right);
    EXPECT_EQ(window.geometry(), QRect(640, 0, 800, 600));
    const auto records = log.records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const platform::LogRecord& r) {
        return r.message.contains(QStringLiteral("Updating frame from (0, 0, 640, 360) to (640, 0, 800, 600)"));
    }));
}

// The window's frame on the X server, once the window manager has taken it over (null before).
static QRect managedFrame(Display* x, const QWindow& window)
{
    // Calling winId makes Qt create the native window if there is none yet.
    const auto id = Window(window.winId());
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Lets the server handle everything sent on this connection before its answers are used.
    XSync(x, False);
    // Window managers set WM_STATE on the windows they manage, so its presence tells that this one
    // has been taken over.
    const Atom wmState = XInternAtom(x, "WM_STATE", False);
    // A missing property also returns Success, with nothing in it, so the data and the count are
    // checked as well.
    if (XGetWindowProperty(x, id, wmState, 0, 2, False, wmState, &type, &format, &count, &remaining, &data) != Success || !data)
        return {};
    XFree(data);
    if (count == 0)
        return {};
    XWindowAttributes attributes;
    int left = 0;
    int top = 0;
    Window child = None;
    // A window manager may put the window inside a frame of its own, and then the position in the
    // attributes is relative to that frame. Translating the window's origin to the root gives its
    // place on the screen.
    if (!XGetWindowAttributes(x, id, &attributes) || !XTranslateCoordinates(x, id, DefaultRootWindow(x), 0, 0, &left, &top, &child))
        return {};
    return QRect(left, top, attributes.width, attributes.height);
}

TEST(WallpaperWindowTest, UnderAWindowManagersPanelTheWindowCoversItsWholeScreenAlsoAfterItChanges)
{
    const QString icewm = QStandardPaths::findExecutable(QStringLiteral("icewm"));
    if (icewm.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // icewm gets an empty home folder, so personal settings there cannot change its panel or the
    // result.
    QTemporaryDir home;
    QProcess manager;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    manager.setProcessEnvironment(env);
    manager.start(icewm, {});
    // Runs on every way out, a failed ASSERT included, so no window manager stays behind to
    // disturb the later tests. It asks icewm to end, and kills it after five seconds.
    const auto stop = qScopeGuard([&] {
        manager.terminate();
        if (!manager.waitForFinished(5000))
            manager.kill();
        manager.waitForFinished(5000);
        XCloseDisplay(x);
    });
    // The panel along the bottom has taken its strip from the work area.
    const auto workAreaHeight = [x] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        // Stays -1 until the property can be read, which the wait below takes as not ready.
        long height = -1;
        if (XGetWindowProperty(
                x, DefaultRootWindow(x), XInternAtom(x, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
                == Success
            && data) {
            if (count >= 4)
                height = reinterpret_cast<long*>(data)[3];
            XFree(data);
        }
        return height;
    };
    // A height strictly between 0 and 1080 means that icewm is running and its panel has reserved
    // its strip; before that, the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workAreaHeight() > 0 && workAreaHeight() < 1080; }, 20000)) << workAreaHeight();

    WallpaperWindow window(platform::FakeScreenProvider::makeScreen("Display", display, QRect(0, 0, 1920, 1080)));
    window.fadeIn(50);
    QRect frame;
    // The condition also stores the latest frame, so the failure messages can print what was
    // really seen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (frame = managedFrame(x, window)).isValid(); }, 20000));
    // The full 1080 rows and not the shorter work area: the window has to reach under the panel.
    EXPECT_EQ(frame, QRect(0, 0, 1920, 1080)) << frame.width() << "x" << frame.height();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.geometry() == frame; }, 20000));

    // Once smaller and then back to the full size, so that both shrinking and growing are
    // followed.
    for (const QRect& screen : {QRect(0, 0, 1280, 720), QRect(0, 0, 1920, 1080)}) {
        window.assign(platform::FakeScreenProvider::makeScreen("Display", display, screen));
        // Qt's own record follows too, so that the next change is seen as one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (frame = managedFrame(x, window)) == screen && window.geometry() == screen; }, 20000))
            << frame.width() << "x" << frame.height();
    }
}

TEST(WallpaperWindowTest, WithoutAWindowManagerTheWindowGoesBelowTheWindowsShownBeforeIt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    // The test program's own X server runs no window manager: a newly mapped window lands on top.
    QWindow application;
    application.setGeometry(100, 100, 400, 300);
    application.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&application));
    WallpaperWindow window(platform::FakeScreenProvider::makeScreen("Display", display, QRect(0, 0, 1920, 1080)));
    window.fadeIn(50);
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const auto close = qScopeGuard([x] { XCloseDisplay(x); });
    // The root's children from the bottom up.
    const auto place = [x](Window id) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // Stays -1 for a window that is not a child of the root. The condition below has to rule
        // this out, because -1 would also compare as lower than any real place.
        int index = -1;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i)
                if (children[i] == id)
                    index = int(i);
            XFree(children);
        }
        return index;
    };
    const Window wallpaper = Window(window.winId());
    const Window other = Window(application.winId());
    // Polled, because the window may be on top for a moment after it is mapped, before it is
    // lowered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return place(wallpaper) >= 0 && place(wallpaper) < place(other); }, 20000))
        << "wallpaper at " << place(wallpaper) << ", the window shown before it at " << place(other);
}

TEST(WallpaperWindowTest, FadesShowAndHideTheWindowAndTheLaterFadeWins)
{
    WallpaperWindow window(platform::FakeScreenProvider::makeScreen("Display", display, QRect(0, 0, 640, 360)));
    int completions = 0;
    const auto count = [&completions] { ++completions; };
    // The window has not been shown yet, so this fade neither runs nor calls the completion.
    window.fadeOut(50, count);
    EXPECT_EQ(completions, 0) << "a hidden window does not fade out";

    window.fadeIn(50);
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.isFading(); }, 2000));
    EXPECT_EQ(window.opacity(), 1);

    window.fadeOut(50, count);
    ASSERT_TRUE(QTest::qWaitFor([&completions] { return completions == 1; }, 2000));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.opacity(), 0);

    // Asked for while the other fade has only just begun, so the opacity has not moved yet.
    struct Case {
        const char* name;
        std::function<void()> fades;
        bool endsVisible;
    };
    // The first fade takes 300 ms and the second 50 ms. If the first were left running it would
    // finish last and decide the result, so the second has to replace it.
    const Case cases[] = {
        {"out right after in",
            [&] {
                window.fadeIn(300);
                window.fadeOut(50, count);
            },
            false},
        {"in right after out",
            [&] {
                window.fadeOut(300, count);
                window.fadeIn(50);
            },
            true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Start each case from the opposite state.
        if (test.endsVisible)
            window.fadeIn(1);
        else
            window.orderOut(), window.setOpacity(0);
        // Lets the preparing fade end first, so that only the two fades of the case compete.
        ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.isFading(); }, 2000));
        test.fades();
        ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.isFading(); }, 2000));
        EXPECT_EQ(window.isVisible(), test.endsVisible);
        EXPECT_EQ(window.opacity(), test.endsVisible ? 1 : 0);
    }
}

namespace {

// A one-colour clip at 320×180.
QString colourClip(const QString& colour)
{
    // An existing file of this name is used as it is, without running ffmpeg again. The name holds
    // only colour and size, so a change to the length, rate or encoding below needs a new name to
    // take effect.
    const QString path = testclips::folder().filePath(colour + QStringLiteral("-320x180.mp4"));
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("color=c=%1:size=320x180:rate=24:duration=2").arg(colour),
            "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    ffmpeg.waitForFinished(120000);
    return ffmpeg.exitCode() == 0 ? path : QString();
}

} // namespace

// Where OpenGL draws on the processor (a machine or VM without a graphics driver), mpv's OpenGL renderer
// cost about four times what the same video cost drawn by mpv into a window of its own: the wallpaper
// window's videos are drawn by mpv's software renderer instead, and a fading video still blends with the
// one under it at its opacity.
TEST(WallpaperWindowTest, OnSoftwareOpenGLVideosAreDrawnInSoftwareAndStillBlendWhileFading)
{
    if (!platform::VideoRenderItem::isOpenGLSoftwareRasterizer())
        GTEST_SKIP() << "OpenGL draws on a graphics processor here";
    const QString red = colourClip(QStringLiteral("red"));
    const QString blue = colourClip(QStringLiteral("blue"));
    if (red.isEmpty() || blue.isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    WallpaperWindow window(platform::FakeScreenProvider::makeScreen("Display", display, QRect(0, 0, 320, 180)));
    window.fadeIn(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 15000));
    ASSERT_TRUE(window.rendererInterface());
    EXPECT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

    // The blue video under the red one, as an old video fades out above the new.
    std::vector<std::unique_ptr<platform::MpvPlayerBackend>> backends;
    std::vector<platform::VideoRenderItem*> items;
    // Items with the same z value are drawn in the order they were added, so red, loaded second,
    // lies on top, and items[1] below is the red one.
    for (const QString& clip : {blue, red}) {
        platform::MpvPlayerBackend::Configuration configuration;
        configuration.host = platform::MpvPlayerBackend::Host::RenderItem;
        configuration.isSilent = true;
        auto& backend = backends.emplace_back(std::make_unique<platform::MpvPlayerBackend>(configuration));
        auto* item = qobject_cast<platform::VideoRenderItem*>(backend->videoItem());
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isSoftware());
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(320, 180));
        items.push_back(item);
        ASSERT_EQ(testclips::failureOf(backend->load(clip)), QString());
        // The spy is set up before playback starts, so that the first frame cannot pass unnoticed.
        QSignalSpy frames(item, &platform::VideoRenderItem::framePresented);
        backend->play();
        // A frame has to be on show before pausing; a video paused earlier could leave its item
        // empty, and the colours below would say nothing about blending.
        ASSERT_TRUE(frames.wait(20000));
        backend->pause();
    }

    const auto centre = [&window] {
        window.contentItem()->update();
        QImage grab;
        // The grab draws the scene as it is now, paused frames included.
        grab = window.grabWindow();
        return grab.isNull() ? QColor() : grab.pixelColor(grab.width() / 2, grab.height() / 2);
    };
    struct Case {
        qreal redOpacity;
        int red;
        int blue;
    };
    // At half opacity red gives 0.5 × 254 = 127 and lets the same share of blue through. The
    // tolerance of 30 takes up rounding in the video's colour conversion, yet still tells blended
    // from unblended.
    for (const Case& test : {Case{1.0, 254, 0}, Case{0.5, 127, 127}, Case{0.0, 0, 254}}) {
        SCOPED_TRACE(test.redOpacity);
        items[1]->setOpacity(test.redOpacity);
        const QColor shown = centre();
        EXPECT_NEAR(shown.red(), test.red, 30);
        EXPECT_NEAR(shown.blue(), test.blue, 30);
        EXPECT_LT(shown.green(), 40);
    }
    // Ended while the window and its scene still exist.
    for (auto& backend : backends)
        backend->shutdown();
}

// Drawn in software, opening a new video holds up the window's drawing for a while: a fade begun with the
// change was spent unseen and the change looked like a cut. The fades wait for the new video's first
// frame, the old video staying drawn in full until then, and then both run.
TEST(WallpaperWindowTest, OnSoftwareOpenGLTheCrossFadeBeginsWithTheNewVideosFirstFrame)
{
    if (!platform::VideoRenderItem::isOpenGLSoftwareRasterizer())
        GTEST_SKIP() << "OpenGL draws on a graphics processor here";
    const QString red = colourClip(QStringLiteral("red"));
    const QString blue = colourClip(QStringLiteral("blue"));
    if (red.isEmpty() || blue.isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    WallpaperWindow window(platform::FakeScreenProvider::makeScreen("Display", display, QRect(0, 0, 320, 180)));
    window.fadeIn(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 15000));
    QTemporaryDir dir;
    platform::UserDefaults suite(QString::fromLatin1(SharedSettings::suiteName), dir.path());
    // No fake clock is passed here, so the fades run on real time and each step is waited for.
    PlayerView view(
        QStringLiteral("FAD"), false, &window,
        [](WId) -> std::unique_ptr<platform::PlayerBackend> {
            platform::MpvPlayerBackend::Configuration configuration;
            configuration.host = platform::MpvPlayerBackend::Host::RenderItem;
            configuration.isSilent = true;
            return std::make_unique<platform::MpvPlayerBackend>(configuration);
        },
        suite);
    // Set before the item, so that the first video starts playing once it has loaded.
    view.setPlaybackState(PlaybackState::playing);
    view.setItem(item("RED", red));
    // Red must have finished its own fade-in; only then does an opacity below 1 at the change mean
    // that it was faded out too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.contentOpacity() == 1.0; }, 20000));
    // The old item is deleted after the transition, and the QPointer then turns null.
    QPointer<QQuickItem> old = view.contentView()->videoItem();

    view.setItem(item("BLUE", blue));
    auto* next = qobject_cast<platform::VideoRenderItem*>(view.contentView()->videoItem());
    ASSERT_TRUE(next && old);
    // Left empty until the first frame arrives, so that later frames do not overwrite the values
    // taken at it.
    std::optional<qreal> oldAtFirstFrame;
    std::optional<qreal> nextAtFirstFrame;
    // The opacities are read inside the signal, at the frame itself; a read after the wait could
    // come when both fades are well under way. With next as the context object, the connection
    // ends when that item does.
    QObject::connect(next, &platform::VideoRenderItem::framePresented, next, [&] {
        if (!oldAtFirstFrame && old) {
            oldAtFirstFrame = old->opacity();
            nextAtFirstFrame = view.contentOpacity();
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return oldAtFirstFrame.has_value(); }, 20000));
    EXPECT_EQ(*oldAtFirstFrame, 1.0) << "the old video faded before the new one showed anything";
    // The new video has to be practically invisible at its first frame, so that its whole fade can
    // be seen.
    EXPECT_LT(*nextAtFirstFrame, 0.05);
    // The transition is over when no outgoing video is left and the new one is fully opaque.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.outgoingCount() == 0 && view.contentOpacity() == 1.0; }, 20000));
    // The signal handler refers to local variables that are destroyed before view is, so the view
    // lets go of its video while they still exist.
    view.dispose();
}
