#include "AgentTestSupport.h"

#include "LumaveilWallpaper/LockedScreenOcclusion.h"
#include "LumaveilWallpaper/LumaveilPlayer.h"
#include "Platform/Media/PlayerBackendFake.h"

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace agenttest;

namespace {

const QUuid display("{C0000000-0000-4000-8000-000000000003}");

struct PlayerFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults suite{QString::fromLatin1(SharedSettings::suiteName), dir.path()};
    PlayerConfigurationKey configurationKey = SharedSettings::makePlayerConfigurationKey(suite);
    tovrani::FakeClock clock;
    platform::FakeSleepMonitor sleepMonitor;
    platform::FakeOcclusionMonitor occlusion;
    platform::FakeScreenLockMonitor screenLock;
    LockedScreenOcclusion covering{occlusion, screenLock};
    std::vector<QPointer<platform::PlayerBackendFake>> backends;
    std::unique_ptr<LumaveilPlayer> player;

    void start(const PlayerConfiguration& configuration, bool primary = true)
    {
        backends.clear();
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
            backends.push_back(backend.get());
            return backend;
        };
        const PlayerQueue& q = configuration.mode == DisplayMode::mirrored ? configuration.mirrored : configuration.individual.at(display);
        const PlaylistItem current = q.items.at(size_t(q.index));
        auto model = std::make_shared<PlayerModel>(display, QStringLiteral("Display"), QRect(0, 0, 640, 360), current,
                                                   QUrl::fromLocalFile(QStringLiteral("/cache/x.mov")), current.thumbnailUrl,
                                                   configuration.playbackState, false);
        player = std::make_unique<LumaveilPlayer>(platform::FakeScreenProvider::makeScreen("Display", display, QRect(0, 0, 640, 360)), model,
                                                  primary, env);
        for (int i = 0; i < 20 && (backends.empty() || !backends.back() || backends.back()->loadCount == 0); ++i)
            pump();
        pump();
    }

    std::int64_t storedIndex() const
    {
        const PlayerConfiguration c = configurationKey.value();
        return c.mode == DisplayMode::mirrored ? c.mirrored.index : c.individual.at(display).index;
    }

    void completeLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            backends.back()->completeLoop();
            pump();
        }
    }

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

TEST_F(PlayerFixture, LoopsModeAdvancesAfterTheConfiguredNumberOfLoops)
{
    struct Case {
        std::int64_t loops;
        int loopsToFirstAdvance;
    };
    for (const Case c : {Case{1, 1}, Case{3, 3}, Case{0, 1}, Case{-2, 1}}) {
        start(mirrored(PlaybackMode::loops(c.loops)));
        completeLoops(c.loopsToFirstAdvance - 1);
        EXPECT_EQ(storedIndex(), 0) << "loops(" << c.loops << ")";
        completeLoops(1);
        EXPECT_EQ(storedIndex(), 1) << "loops(" << c.loops << ")";
        player.reset();
    }
}

TEST_F(PlayerFixture, ANonPrimaryPlayerNeverAdvances)
{
    start(mirrored(PlaybackMode::loops(1)), false);
    completeLoops(3);
    advance(clock, 100);
    EXPECT_EQ(storedIndex(), 0);
}

TEST_F(PlayerFixture, DurationModeAdvancesEveryIntervalOnFakeTime)
{
    start(mirrored(PlaybackMode::duration(30), 2));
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
    last.mirrored.index = 1;
    start(last);
    completeLoops(1);
    EXPECT_EQ(storedIndex(), 1);
    player.reset();

    PlayerConfiguration individual;
    individual.mode = DisplayMode::individual;
    individual.playbackState = PlaybackState::playing;
    individual.individual[display] = queue({item("a"), item("b")});
    individual.individual[display].isDisabled = true;
    start(individual);
    completeLoops(2);
    EXPECT_EQ(storedIndex(), 0);
}

TEST_F(PlayerFixture, AStaleQueueIsResyncedToItsPlaylistKeepingTheCurrentItem)
{
    Playlist playlist = Playlist::make(QStringLiteral("Five"), {item("p0"), item("p1"), item("p2"), item("p3"), item("p4")});
    SharedSettings::makePlaylistsKey(suite).set(PlaylistsStore({playlist}));
    PlayerConfiguration c = mirrored(PlaybackMode::loops(1), 0);
    c.mirrored = queue({item("p0"), item("p2"), item("p4")});
    c.mirrored.sourcePlaylistId = playlist.id;
    c.mirrored.index = 1; // p2
    start(c);
    completeLoops(1);
    const PlayerConfiguration stored = configurationKey.value();
    EXPECT_EQ(stored.mirrored.items.size(), 5u);
    EXPECT_EQ(stored.mirrored.index, 3) << "p2 sits at 2 in the playlist, then one step on";
}

TEST_F(PlayerFixture, CoveringPausesHalfASecondLaterAndUncoveringResumesAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(bool)> cover;
    };
    const Case cases[] = {
        {"a window over most of the display", [this](bool on) { occlusion.setWindows(on ? QList<QRect>{QRect(0, 0, 600, 360)} : QList<QRect>{}); }},
        {"the lock screen", [this](bool on) { screenLock.lock(on); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        start(mirrored(PlaybackMode::loops(5)));
        advance(clock, 500); // the window fades in
        ASSERT_TRUE(player->window().isVisible());
        ASSERT_FALSE(player->playerView().isPaused());
        test.cover(true);
        advance(clock, 400);
        EXPECT_FALSE(player->playerView().isPaused());
        advance(clock, 200);
        EXPECT_TRUE(player->playerView().isPaused());
        EXPECT_FALSE(backends.back()->playing);
        test.cover(false);
        pump();
        EXPECT_FALSE(player->playerView().isPaused());
        EXPECT_TRUE(backends.back()->playing);
    }
}

TEST_F(PlayerFixture, SleepPausesAndStopsTheTimerUntilWake)
{
    start(mirrored(PlaybackMode::duration(30)));
    advance(clock, 500);
    sleepMonitor.sleep();
    EXPECT_TRUE(player->playerView().isPaused());
    EXPECT_FALSE(player->hasAdvanceTimer());
    sleepMonitor.wake();
    EXPECT_FALSE(player->playerView().isPaused());
    EXPECT_TRUE(player->hasAdvanceTimer());
}
