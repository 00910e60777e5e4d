#include "AgentTestSupport.h"

#include "LumaveilWallpaper/PlayerCoordinator.h"
#include "TovraniFoundation/SimpleError.h"

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace agenttest;

namespace {

const QUuid displayA("{A0000000-0000-4000-8000-000000000001}");
const QUuid displayB("{B0000000-0000-4000-8000-000000000002}");

struct CoordinatorFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults suite{QString::fromLatin1(SharedSettings::suiteName), dir.path()};
    platform::FakeScreenProvider screens;
    tovrani::FakeClock clock;
    platform::FakeSleepMonitor sleepMonitor;
    std::unique_ptr<PlayerManager> manager;
    std::shared_ptr<FakePlayer::Log> log = std::make_shared<FakePlayer::Log>();
    std::map<QUuid, FakePlayer*, UuidLess> made;
    int resolves = 0;
    int aerialCalls = 0;
    int aerialInFlight = 0;
    int maxAerialInFlight = 0;
    std::vector<AerialReconcileReason> aerialReasons;
    std::optional<tovrani::FakeClock*> aerialDelayClock;
    std::unique_ptr<PlayerCoordinator> coordinator;

    void SetUp() override
    {
        screens.setScreens({platform::FakeScreenProvider::makeScreen("A", displayA, QRect(0, 0, 1920, 1080)),
                            platform::FakeScreenProvider::makeScreen("B", displayB, QRect(1920, 0, 1920, 1080))});
        manager = std::make_unique<PlayerManager>(suite, false, screens, clock);
    }

    void start()
    {
        PlayerCoordinatorEnvironment env;
        env.playerManager = manager.get();
        env.screens = &screens;
        env.suite = &suite;
        env.clock = &clock;
        env.sleepMonitor = &sleepMonitor;
        env.resolveVideoURL = [this](PlaylistItem item) -> tovrani::Task<QUrl> {
            ++resolves;
            if (item.lumaveilId == QLatin1String("missing"))
                throw tovrani::SimpleError::error(QStringLiteral("Asset not found"));
            co_return QUrl::fromLocalFile(QStringLiteral("/cache/") + item.lumaveilId + QStringLiteral(".mov"));
        };
        env.makePlayer = [this](const platform::ScreenRef& screen, std::shared_ptr<PlayerModel>, bool primary) -> std::unique_ptr<DisplayPlayer> {
            auto player = std::make_unique<FakePlayer>(log, primary);
            made[*screen->uuid()] = player.get();
            return player;
        };
        env.reconcileAerials = [this](std::vector<CustomAerialDefinition>, AerialSelection, AerialReconcileReason reason, bool, bool,
                                      std::optional<QUuid>) -> tovrani::Task<AerialReconciliationResult> {
            ++aerialCalls;
            aerialReasons.push_back(reason);
            maxAerialInFlight = std::max(maxAerialInFlight, ++aerialInFlight);
            co_await tovrani::sleep(clock, tovrani::Milliseconds(2000));
            --aerialInFlight;
            co_return AerialReconciliationResult{};
        };
        env.isLegacyAerialMode = [] { return false; };
        coordinator = std::make_unique<PlayerCoordinator>(env);
    }

    void save(const PlayerConfiguration& configuration) { manager->save(configuration); }

    static PlayerConfiguration mirrored(std::vector<PlaylistItem> items, PlaybackState state = PlaybackState::playing)
    {
        PlayerConfiguration configuration;
        configuration.mode = DisplayMode::mirrored;
        configuration.playbackState = state;
        configuration.mirrored = queue(std::move(items));
        return configuration;
    }
};

} // namespace

TEST_F(CoordinatorFixture, ABurstOfTwentyConfigurationWritesLeadsToExactlyOneReconciliation)
{
    save(mirrored({item("one")}));
    start();
    advance(clock, 300);
    const int settled = coordinator->reconcileCount();
    ASSERT_GE(settled, 1);
    for (int i = 0; i < 20; ++i) {
        PlayerConfiguration configuration = mirrored({item("one"), item("two")});
        configuration.playbackRequestID = QUuid::createUuid();
        save(configuration);
        advance(clock, 20);
    }
    advance(clock, 400);
    EXPECT_EQ(coordinator->reconcileCount(), settled + 1);
    EXPECT_EQ(log->created, 2) << "players survive configuration changes";
}

TEST_F(CoordinatorFixture, AScreenAddedOrRemovedCreatesOrDestroysExactlyItsPlayer)
{
    screens.setScreens({platform::FakeScreenProvider::makeScreen("A", displayA)});
    save(mirrored({item("one")}));
    start();
    advance(clock, 300);
    ASSERT_EQ(coordinator->players().size(), 1u);
    ASSERT_EQ(log->created, 1);

    screens.setScreens({platform::FakeScreenProvider::makeScreen("A", displayA),
                        platform::FakeScreenProvider::makeScreen("B", displayB, QRect(1920, 0, 1920, 1080))});
    advance(clock, 300);
    EXPECT_EQ(coordinator->players().size(), 2u);
    EXPECT_EQ(log->created, 2);
    EXPECT_EQ(log->destroyed, 0);

    FakePlayer* playerB = made[displayB];
    screens.setScreens({platform::FakeScreenProvider::makeScreen("A", displayA)});
    advance(clock, 300);
    EXPECT_EQ(coordinator->players().size(), 1u);
    EXPECT_EQ(log->created, 2);
    EXPECT_EQ(log->destroyed, 1);
    EXPECT_EQ(coordinator->players().count(displayA), 1u);
    (void)playerB;
}

TEST_F(CoordinatorFixture, ModelsFollowQueuesAndUnresolvableItems)
{
    struct Case {
        const char* name;
        PlayerConfiguration configuration;
        std::set<QUuid, UuidLess> expectedModels;
    };
    PlayerConfiguration individual;
    individual.mode = DisplayMode::individual;
    individual.playbackState = PlaybackState::playing;
    individual.individual[displayA] = queue({item("one")});
    PlayerConfiguration outOfRange = individual;
    outOfRange.individual[displayB] = queue({item("two")});
    outOfRange.individual[displayB].index = 1;
    PlayerConfiguration unresolvable = individual;
    unresolvable.individual[displayB] = queue({item("missing")});
    const std::vector<Case> cases = {
        {"mirrored: every display", mirrored({item("one")}), {displayA, displayB}},
        {"individual: a display without a queue has none", individual, {displayA}},
        {"individual: index equal to the item count", outOfRange, {displayA}},
        {"individual: an item that cannot be resolved", unresolvable, {displayA}},
    };
    start();
    for (const Case& c : cases) {
        save(c.configuration);
        advance(clock, 300);
        std::set<QUuid, UuidLess> models;
        for (const auto& [id, model] : coordinator->playerModels())
            models.insert(id);
        EXPECT_EQ(models, c.expectedModels) << c.name;
        EXPECT_EQ(coordinator->players().size(), c.expectedModels.size()) << c.name;
    }
}

TEST(PrimarySetTest, MirroredPicksTheMainScreenElseTheFirstUuidTextIndividualPicksAll)
{
    const std::vector<QUuid> ids = {displayB, displayA};
    using Set = std::set<QUuid, UuidLess>;
    EXPECT_EQ(PlayerCoordinator::primarySet(DisplayMode::mirrored, ids, displayB), Set({displayB}));
    EXPECT_EQ(PlayerCoordinator::primarySet(DisplayMode::mirrored, ids, QUuid::createUuid()), Set({displayA}));
    EXPECT_EQ(PlayerCoordinator::primarySet(DisplayMode::mirrored, ids, std::nullopt), Set({displayA}));
    EXPECT_EQ(PlayerCoordinator::primarySet(DisplayMode::individual, ids, displayB), Set({displayA, displayB}));
    EXPECT_TRUE(PlayerCoordinator::primarySet(DisplayMode::mirrored, {}, std::nullopt).empty());
}

TEST_F(CoordinatorFixture, SwitchingToIndividualMakesEveryPlayerPrimaryAndReschedulesItsTimer)
{
    screens.setMainScreen(screens.screens().at(1));
    save(mirrored({item("one")}));
    start();
    advance(clock, 300);
    ASSERT_TRUE(made[displayB]->isPrimary());
    ASSERT_FALSE(made[displayA]->isPrimary());
    const int schedules = log->timerSchedules;

    PlayerConfiguration individual;
    individual.mode = DisplayMode::individual;
    individual.playbackState = PlaybackState::playing;
    individual.individual[displayA] = queue({item("one")});
    individual.individual[displayB] = queue({item("two")});
    save(individual);
    advance(clock, 300);
    EXPECT_TRUE(made[displayA]->isPrimary());
    EXPECT_TRUE(made[displayA]->viewPrimary);
    EXPECT_EQ(log->timerSchedules, schedules + 1) << "only the player whose flag changed";
}

TEST_F(CoordinatorFixture, DisablingADisplayUpdatesItsModelAtOnce)
{
    PlayerConfiguration individual;
    individual.mode = DisplayMode::individual;
    individual.playbackState = PlaybackState::playing;
    individual.individual[displayA] = queue({item("one")});
    save(individual);
    start();
    advance(clock, 300);
    ASSERT_EQ(coordinator->playerModels().count(displayA), 1u);
    individual.individual[displayA].isDisabled = true;
    save(individual);
    pump();
    EXPECT_TRUE(coordinator->playerModels().at(displayA)->isIndividuallyDisabled.value()) << "before any reconciliation";
}

TEST_F(CoordinatorFixture, LockScreenUpkeepFoldsRequestsAndKeepsOneAerialCallInFlight)
{
    save(mirrored({item("one"), item("two")}));
    start();
    advance(clock, 1500); // reconciliation, then the full update 1 s later, which starts a 2 s aerial call
    ASSERT_EQ(aerialCalls, 1);
    ASSERT_TRUE(coordinator->isReconcilingWallpaper());
    EXPECT_EQ(coordinator->desiredWallpaperState().stagedAerials.size(), 2u);
    EXPECT_EQ(coordinator->desiredWallpaperState().screenWallpapers.size(), 2u);

    // Three requests while the call runs: two file-change validations and a full update.
    coordinator->scheduleWallpaperValidation(AerialReconcileReason::fileChanged);
    advance(clock, 300);
    coordinator->scheduleWallpaperValidation(AerialReconcileReason::fileChanged);
    advance(clock, 300);
    coordinator->scheduleSystemWallpaperUpdate(std::vector<std::shared_ptr<PlayerModel>>{coordinator->playerModels().begin()->second});
    advance(clock, 1100);
    EXPECT_EQ(aerialCalls, 1) << "nothing reaches the aerial manager while a call is in flight";

    advance(clock, 3000);
    EXPECT_EQ(maxAerialInFlight, 1);
    ASSERT_EQ(aerialCalls, 2) << "the folded requests become exactly one follow-up validation";
    EXPECT_EQ(aerialReasons.back(), AerialReconcileReason::playerStateChanged) << "the later request's reason";
    advance(clock, 3000);
    EXPECT_EQ(aerialCalls, 2);
}

TEST_F(CoordinatorFixture, AerialCreationOffKeepsTheAerialManagerOutAndTurningItOffAsksEveryPlayerForAFrame)
{
    const platform::DefaultsKey<bool> aerialCreation(QStringLiteral("enableAerialCreation"), true, suite);
    aerialCreation.set(false);
    save(mirrored({item("one")}));
    start();
    advance(clock, 2000);
    coordinator->scheduleWallpaperValidation(AerialReconcileReason::fileChanged);
    advance(clock, 2000);
    EXPECT_EQ(aerialCalls, 0);

    aerialCreation.set(true);
    advance(clock, 1200);
    EXPECT_EQ(aerialCalls, 1) << "turning it on runs a full update about 1 s later";
    EXPECT_TRUE(coordinator->wallpaperRecoveryRequestID().has_value());
    advance(clock, 2500);

    const int before = log->captures;
    aerialCreation.set(false);
    advance(clock, 50);
    EXPECT_EQ(log->captures, before + 2);
}
