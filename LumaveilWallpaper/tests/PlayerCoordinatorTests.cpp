/*
 * Drives a PlayerCoordinator with fake screens, players, sleep monitor and clock, and checks what
 * it does at given moments of simulated time. A configuration saved through the PlayerManager
 * leads, after a short wait, to a reconciliation that resolves queue items and creates or destroys
 * players; about a second later a full update hands staged items and a selection to the aerial
 * call. The fixture's closures stand in for resolving, player creation and that call, and record
 * what reaches them in fields the tests read. Nothing timed happens until a test advances the
 * clock, so the figures passed to advance are part of what is tested. The choice of primary
 * displays is tested on its own, through a static function.
 */
#include "AgentTestSupport.h"

#include "LumaveilWallpaper/AgentText.h"
#include "LumaveilWallpaper/CacheManager.h"
#include "LumaveilWallpaper/PlayerCoordinator.h"
#include "Platform/Log/LogSink.h"
#include "TovraniFoundation/SimpleError.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace lumaveil;
using namespace agenttest;

namespace {

// Fixed values rather than random ones: their texts sort A, B, C, which the primary choice relies
// on, and they appear literally in expected log lines.
const QUuid displayA("{A0000000-0000-4000-8000-000000000001}");
const QUuid displayB("{B0000000-0000-4000-8000-000000000002}");
const QUuid displayC("{C0000000-0000-4000-8000-000000000003}");

// The text is matched anywhere in a message, not just at its start, and a record counts once
// however often it contains the text.
int countLines(const platform::ScopedLogCapture& capture, const QString& prefix)
{
    int count = 0;
    for (const platform::LogRecord& record : capture.records())
        count += record.message.contains(prefix) ? 1 : 0;
    return count;
}

// Declaration order matters: suite takes its folder from dir, and the manager and the coordinator
// are given pointers or references to members declared above them. Tests change the plain fields
// while the coordinator runs, because the closures read them through the fixture at the moment of
// each call.
struct CoordinatorFixture : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults suite{QString::fromLatin1(SharedSettings::suiteName), dir.path()};
    platform::FakeScreenProvider screens;
    tovrani::FakeClock clock;
    platform::FakeSleepMonitor sleepMonitor;
    std::unique_ptr<PlayerManager> manager;
    std::shared_ptr<FakePlayer::Log> log = std::make_shared<FakePlayer::Log>();
    // Borrowed pointers to players the coordinator owns. An entry dangles once its player is
    // destroyed, and is overwritten when a new player is made for the same display.
    std::map<QUuid, FakePlayer*, UuidLess> made;
    int resolves = 0;
    // The ids asked for, in order.
    std::vector<QString> resolvedIds;
    // What resolving an item "missing…" throws.
    QString missingError = QStringLiteral("Asset not found");
    int aerialCalls = 0;
    int aerialInFlight = 0;
    // The highest number of aerial calls ever running together; a value of 1 proves that no two
    // overlapped, which the call count alone could not show.
    int maxAerialInFlight = 0;
    std::vector<AerialReconcileReason> aerialReasons;
    // What one aerial call was given, stored when the call begins, so an entry means that the call
    // was started and not that it finished.
    struct AerialCall {
        std::vector<CustomAerialDefinition> staged;
        AerialSelection selection;
        std::optional<QUuid> recoveryRequestID;
    };
    std::vector<AerialCall> aerialArgs;
    bool legacy = false;
    // Whether the fake aerial call ends early when the asking update or validation is cancelled.
    bool aerialStopsWhenCancelled = false;
    std::shared_ptr<DaemonManaging> daemon;
    std::optional<tovrani::FakeClock*> aerialDelayClock;
    std::unique_ptr<PlayerCoordinator> coordinator;
    bool diskFull = false;
    qint64 freeBytes = 0;

    // The library file of the item "large" (64 KiB), played while its copy does not fit.
    QString largeLibraryFile() const { return dir.filePath("library/large.mov"); }

    // Two displays side by side are the default, so a mirrored configuration yields two players.
    // Tests that need another set replace it before they start the coordinator.
    void SetUp() override
    {
        screens.setScreens({platform::FakeScreenProvider::makeScreen("A", displayA, QRect(0, 0, 1920, 1080)),
            platform::FakeScreenProvider::makeScreen("B", displayB, QRect(1920, 0, 1920, 1080))});
        manager = std::make_unique<PlayerManager>(suite, false, screens, clock);
    }

    // Builds a coordinator on whatever the fixture holds now. It is separate from SetUp so that a
    // test can first save a configuration or change screens and flags. Tests that call it more
    // than once reset the coordinator in between, while the manager and its saved configuration
    // stay.
    void start()
    {
        PlayerCoordinatorEnvironment env;
        env.playerManager = manager.get();
        env.screens = &screens;
        env.suite = &suite;
        env.clock = &clock;
        env.sleepMonitor = &sleepMonitor;
        // The item's id picks the outcome: "missing…" throws the current missingError, "damaged"
        // throws a cache error, "large" gives the library file while the disk is full, "slow…"
        // takes 500 ms, and everything else resolves at once to /cache/<id>.mov. The item is taken
        // by value, so the coroutine's frame still holds it after a suspension.
        env.resolveVideoURL = [this](PlaylistItem item) -> tovrani::Task<QUrl> {
            ++resolves;
            resolvedIds.push_back(item.lumaveilId);
            if (item.lumaveilId.startsWith(QLatin1String("missing")))
                throw tovrani::SimpleError::error(missingError);
            if (item.lumaveilId == QLatin1String("damaged"))
                throw CacheError::damaged(QStringLiteral("/library/damaged.mov"), QStringLiteral("the file is empty"));
            // The copy cannot be made until the test frees the disk: the library file plays meanwhile.
            if (item.lumaveilId == QLatin1String("large") && diskFull)
                co_return QUrl::fromLocalFile(largeLibraryFile());
            if (item.lumaveilId.startsWith(QLatin1String("slow"))) {
                // The fresh token is not tied to the caller, so cancelling a pass does not shorten
                // this wait. The resolution still completes, and the coordinator has to drop a
                // result that arrives too late.
                auto copying = tovrani::sleep(clock, tovrani::Milliseconds(500), tovrani::CancellationToken());
                co_await std::move(copying);
            }
            co_return QUrl::fromLocalFile(QStringLiteral("/cache/") + item.lumaveilId + QStringLiteral(".mov"));
        };
        env.makePlayer = [this](const platform::ScreenRef& screen, std::shared_ptr<PlayerModel>, bool primary) -> std::unique_ptr<DisplayPlayer> {
            auto player = std::make_unique<FakePlayer>(log, primary);
            // The UUID is dereferenced without a check, so a test's screens must each have one.
            // The raw pointer is taken before ownership passes to the coordinator.
            made[*screen->uuid()] = player.get();
            return player;
        };
        env.reconcileAerials = [this](std::vector<CustomAerialDefinition> staged, AerialSelection selection, AerialReconcileReason reason, bool, bool,
                                   std::optional<QUuid> recovery, tovrani::CancellationToken token) -> tovrani::Task<AerialReconciliationResult> {
            // The closure goes with the coordinator; the frame keeps its own pointer to the fixture.
            CoordinatorFixture* fixture = this;
            // Everything is recorded before the first suspension, so a test sees a call as soon as
            // it starts, up to 2 seconds before it ends.
            ++fixture->aerialCalls;
            fixture->aerialReasons.push_back(reason);
            fixture->aerialArgs.push_back({std::move(staged), std::move(selection), recovery});
            // The increment happens inside the comparison, so the call counts itself: a second
            // call starting while one runs raises the maximum to 2.
            fixture->maxAerialInFlight = std::max(fixture->maxAerialInFlight, ++fixture->aerialInFlight);
            try {
                // A default token never fires, so by default the call runs its full 2 seconds even
                // when the update that asked for it is cancelled. With aerialStopsWhenCancelled
                // set, the coordinator's own token ends the wait early.
                const tovrani::CancellationToken stop = fixture->aerialStopsWhenCancelled ? token : tovrani::CancellationToken();
                auto running = tovrani::sleep(fixture->clock, tovrani::Milliseconds(2000), stop);
                co_await std::move(running);
            } catch (const tovrani::CancellationError&) {
                // The cancelled path has to lower the count too, or later calls would seem to
                // overlap with this one. Rethrowing lets the coordinator see the cancellation
                // instead of an empty success.
                --fixture->aerialInFlight;
                throw;
            }
            --fixture->aerialInFlight;
            co_return AerialReconciliationResult{};
        };
        env.isLegacyAerialMode = [this] { return legacy; };
        // Marks the library file of "large" as a stopgap. It plays, yet the coordinator keeps a
        // retry pending until the cache copy can replace it.
        env.isProvisional = [this](const QUrl& url) { return url.toLocalFile() == largeLibraryFile(); };
        // Read afresh on each call, so raising freeBytes in the middle of a test is how the
        // coordinator learns that the disk gained space.
        env.freeCacheBytes = [this] { return freeBytes; };
        env.daemonManager = [this] { return daemon; };
        coordinator = std::make_unique<PlayerCoordinator>(env);
    }

    // A call cancelled by the coordinator's end resumes from the event loop: let it run while the fixture exists.
    void TearDown() override
    {
        coordinator.reset();
        pump();
    }

    void save(const PlayerConfiguration& configuration) { manager->save(configuration); }

    // The same queue for every display. The state defaults to playing, so tests name only the
    // items they care about.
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

// Changes that follow closely are merged: the wait starts again with each write, and one pass runs
// after the last of them.
TEST_F(CoordinatorFixture, ABurstOfTwentyConfigurationWritesLeadsToExactlyOneReconciliation)
{
    save(mirrored({item("one")}));
    start();
    advance(clock, 300);
    const int settled = coordinator->reconcileCount();
    ASSERT_GE(settled, 1);
    for (int i = 0; i < 20; ++i) {
        PlayerConfiguration configuration = mirrored({item("one"), item("two")});
        // The twenty configurations are otherwise equal; the new id makes each write a real
        // change.
        configuration.playbackRequestID = QUuid::createUuid();
        save(configuration);
        // The writes are 20 ms apart and span 400 ms in all. That is longer than the 150 ms from a
        // single change to its pass, so a wait that did not restart would let a pass through in
        // the middle of the burst.
        advance(clock, 20);
    }
    advance(clock, 400);
    EXPECT_EQ(coordinator->reconcileCount(), settled + 1);
    // Two displays, two players: the count stays where the first pass left it, although the queue
    // has grown and the request id has changed twenty times.
    EXPECT_EQ(log->created, 2) << "players survive configuration changes";

    // A wake asks at once: only the 50 ms delay, no debounce.
    sleepMonitor.wake();
    advance(clock, 60);
    EXPECT_EQ(coordinator->reconcileCount(), settled + 2);
}

// A pass that is still waiting for a video must not publish once a newer configuration has
// arrived, even though its resolution later succeeds.
TEST_F(CoordinatorFixture, ARequestWhileAnItemResolvesCancelsThatPassBeforeItPublishes)
{
    save(mirrored({item("slow")}));
    start();
    advance(clock, 200); // the pass started at 150 ms waits for its resolution until 650 ms
    ASSERT_EQ(coordinator->reconcileCount(), 0);
    save(mirrored({item("fast")}));
    // Long enough for the slow resolution to finish at 650 ms, so its late result has every chance
    // to show up wrongly.
    advance(clock, 1000);
    EXPECT_EQ(coordinator->reconcileCount(), 1) << "the cancelled pass adjusts nothing";
    ASSERT_EQ(coordinator->playerModels().size(), 2u);
    for (const auto& [id, model] : coordinator->playerModels())
        EXPECT_EQ(model->originalContent.value().lumaveilId, QStringLiteral("fast")) << "the cancelled pass published nothing";
    // Two players in all and none destroyed: the cancelled pass did not even create players that
    // the second pass would then have had to replace.
    EXPECT_EQ(log->created, 2);
    EXPECT_EQ(log->destroyed, 0);
}

// Changing the screens alone, with no new configuration, is enough to trigger a pass. Comparing
// the created and destroyed counts shows that the player of display A is kept and not rebuilt.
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

    platform::ScopedLogCapture capture;
    screens.setScreens({platform::FakeScreenProvider::makeScreen("A", displayA)});
    advance(clock, 300);
    EXPECT_EQ(coordinator->players().size(), 1u);
    EXPECT_EQ(log->created, 2);
    EXPECT_EQ(log->destroyed, 1);
    EXPECT_EQ(coordinator->players().count(displayA), 1u);
    EXPECT_EQ(countLines(capture, QStringLiteral("🗑️ Destroying player for screen B0000000-0000-4000-8000-000000000002")), 1);
}

// One coordinator runs through all the cases in turn, so each case also checks the change from the
// one before: models that are no longer wanted must disappear.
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
    // The queue holds one item, so its only valid index is 0; an index of 1 is the first value
    // past the end and gives the display no model.
    outOfRange.individual[displayB].index = 1;
    // Both items fail in different ways, one missing and one damaged, so passing over them leaves
    // nothing to play on display B.
    PlayerConfiguration unresolvable = individual;
    unresolvable.individual[displayB] = queue({item("missing"), item("damaged")});
    PlayerConfiguration mirroredDisabled = mirrored({item("one")});
    mirroredDisabled.mirrored.isDisabled = true;
    const std::vector<Case> cases = {
        {"mirrored: every display", mirrored({item("one")}), {displayA, displayB}},
        {"mirrored: the queue's own disabled flag is not consulted", mirroredDisabled, {displayA, displayB}},
        {"individual: a display without a queue has none", individual, {displayA}},
        {"individual: index equal to the item count", outOfRange, {displayA}},
        {"individual: a queue of items that cannot be resolved", unresolvable, {displayA}},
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
        // The disabled flag on the mirrored queue must not leak into the models either, which is
        // why this is checked in every case.
        for (const auto& [id, model] : coordinator->playerModels())
            EXPECT_FALSE(model->isIndividuallyDisabled.value()) << c.name;
    }
}

// Display A has a playable item after the damaged one and display B has none. Both get a report
// under their UUID text, but only A gets a model.
TEST_F(CoordinatorFixture, AnItemThatCannotBePreparedIsPassedOverAndTheReasonReachesTheApp)
{
    const PlaybackProblemsKey problems = SharedSettings::makePlaybackProblemsKey(suite);
    PlayerConfiguration configuration;
    configuration.mode = DisplayMode::individual;
    configuration.playbackState = PlaybackState::playing;
    configuration.individual[displayA] = queue({item("damaged"), item("two")});
    configuration.individual[displayB] = queue({item("missing")});
    save(configuration);
    start();
    advance(clock, 300);

    ASSERT_EQ(coordinator->playerModels().count(displayA), 1u);
    EXPECT_EQ(coordinator->playerModels().at(displayA)->originalContent.value().lumaveilId, QStringLiteral("two"));
    EXPECT_EQ(coordinator->playerModels().count(displayB), 0u);
    const PlaybackProblems reported = problems.value();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported.at(AgentText::uuidText(displayA)),
        QStringLiteral("\u201Cdamaged\u201D can\u2019t be played: its video file is damaged. Playing \u201Ctwo\u201D instead."));
    // The rest of the sentence depends on the error, so just the opening is compared.
    EXPECT_TRUE(reported.at(AgentText::uuidText(displayB)).startsWith(QStringLiteral("\u201Cmissing\u201D can\u2019t be played: ")));

    // Once the queues hold playable items, the reports go.
    configuration.individual[displayA] = queue({item("two")});
    configuration.individual[displayB] = queue({item("one")});
    save(configuration);
    advance(clock, 300);
    EXPECT_TRUE(problems.value().empty());
    EXPECT_EQ(coordinator->players().size(), 2u);
}

TEST_F(CoordinatorFixture, AFailedPreparationIsRetriedWithAGrowingWaitAndAtOnceWhenTheDiskGainsSpace)
{
    QDir().mkpath(dir.filePath("library"));
    QFile large(largeLibraryFile());
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // The file needs a real size for the space checks below: 65,536 bytes lies between the 1,000
    // bytes freed first and the 1 MiB (1,048,576 bytes) freed later.
    large.write(QByteArray(64 * 1024, 'v'));
    large.close();
    diskFull = true;
    save(mirrored({item("large")}));
    start();
    std::vector<qint64> reconciledAt;
    // Notes the simulated time of each finished pass, so the waits can be measured as differences
    // between neighbouring entries.
    QObject::connect(coordinator.get(), &PlayerCoordinator::reconciled, [&] { reconciledAt.push_back(clock.now().count()); });
    advance(clock, 300);
    ASSERT_EQ(coordinator->players().size(), 2u) << "the library file plays while no copy can be made";
    EXPECT_EQ(coordinator->playerModels().at(displayA)->resolvedVideoURL.value(), QUrl::fromLocalFile(largeLibraryFile()));
    ASSERT_EQ(coordinator->pendingRetryDelay(), PlayerCoordinator::firstRetryDelay);
    // The first pass armed the retry; later passes before it (the start's own) leave it as it is.
    ASSERT_GE(reconciledAt.size(), 1u);
    // Keeps the first pass as the start of the measurement. The first retry then lands at index 1,
    // and retry i at index i + 1.
    reconciledAt.resize(1);

    // Nothing changes: each retry waits twice as long as the one before, never longer than the bound.
    const std::vector<qint64> expected = {5000, 10000, 20000, 40000, 80000, 120000, 120000};
    // For i = 0 the loop runs until there are two entries and compares their distance with 5,000
    // ms. The waits double up to 80,000; the next would be 160,000 but is held at 120,000, and the
    // last entry shows that it stays there.
    for (size_t i = 0; i < expected.size(); ++i) {
        // At most 1,300 steps of 100 ms, or 130 seconds, which is just above the longest wait. A
        // retry that never comes fails the assertion below instead of hanging the test.
        for (int step = 0; step < 1300 && reconciledAt.size() < i + 2; ++step)
            advance(clock, 100);
        ASSERT_EQ(reconciledAt.size(), i + 2);
        const qint64 gap = reconciledAt[i + 1] - reconciledAt[i];
        EXPECT_GE(gap, expected[i]) << "retry " << i;
        // The allowance of 200 ms covers the 100 ms steps of the clock and the short delay before
        // a pass runs.
        EXPECT_LE(gap, expected[i] + 200) << "retry " << i;
    }

    // Some space comes back, too little for the copy: nothing is tried before the next wait ends.
    int before = coordinator->reconcileCount();
    freeBytes += 1000;
    // Several disk checks happen here, all of them within the long wait now pending, so a pass in
    // this span could only come from the small gain in space.
    advance(clock, 3 * int(PlayerCoordinator::diskCheckInterval.count()));
    EXPECT_EQ(coordinator->reconcileCount(), before);

    // Room for the copy: the next disk check retries at once and the copy replaces the library file.
    before = coordinator->reconcileCount();
    diskFull = false;
    freeBytes += 1 << 20;
    // One interval guarantees a disk check; the extra 200 ms leaves time for the pass it asks for.
    advance(clock, int(PlayerCoordinator::diskCheckInterval.count()) + 200);
    EXPECT_EQ(coordinator->reconcileCount(), before + 1);
    EXPECT_EQ(coordinator->playerModels().at(displayA)->resolvedVideoURL.value(), QUrl::fromLocalFile(QStringLiteral("/cache/large.mov")));
    EXPECT_FALSE(coordinator->pendingRetryDelay());
    // Longer than the 120-second bound, so a retry left armed by mistake would have to fire within
    // this time.
    advance(clock, 200000);
    EXPECT_EQ(coordinator->reconcileCount(), before + 1) << "nothing more to retry";
}

// A queue of 10,000 items, all but the last gone from the library: every reconciliation passes over them to
// the one that plays, but each failure is logged once, and again only when it fails another way; staging
// does not try again what the model update has just failed to prepare.
TEST_F(CoordinatorFixture, ALongQueueOfMissingFilesLogsEachFailureOnce)
{
    // With the playable item added at the end, the queue holds exactly 10,000 items.
    constexpr int missingCount = 9999;
    std::vector<PlaylistItem> items;
    for (int i = 0; i < missingCount; ++i)
        items.push_back(item(QStringLiteral("missing-%1").arg(i)));
    items.push_back(item("one"));
    save(mirrored(items));
    platform::ScopedLogCapture capture;
    // The count of failure lines of each item.
    const auto failuresLogged = [&capture] {
        std::map<QString, int> counts;
        for (const platform::LogRecord& record : capture.records()) {
            if (!record.message.contains(QLatin1String("Failed to resolve")))
                continue;
            // The item's name is the text between " for " and the next ": ". The 5 is the length
            // of " for ", so the position points at the first character of the name.
            const qsizetype from = record.message.indexOf(QLatin1String(" for ")) + 5;
            ++counts[record.message.mid(from, record.message.indexOf(QLatin1String(": "), from) - from)];
        }
        return counts;
    };
    const auto eachLogged = [&](int times) {
        const std::map<QString, int> counts = failuresLogged();
        // The size check is needed because all_of is true for an empty map; without it, no logging
        // at all would pass.
        return counts.size() == size_t(missingCount)
               && std::all_of(counts.begin(), counts.end(), [times](const auto& entry) { return entry.second == times; });
    };
    start();
    advance(clock, 1500); // the reconciliation, then the full update a second later
    ASSERT_EQ(coordinator->players().size(), 2u);
    ASSERT_EQ(aerialArgs.size(), 1u);
    EXPECT_EQ(aerialArgs.front().staged.size(), 1u) << "only the item that plays is staged";
    EXPECT_TRUE(eachLogged(1));

    // The retry walks the queue again, and its full update stages again.
    const int reconciled = coordinator->reconcileCount();
    advance(clock, int(PlayerCoordinator::firstRetryDelay.count()) + 1500);
    ASSERT_GT(coordinator->reconcileCount(), reconciled);
    ASSERT_GE(aerialArgs.size(), 2u);
    EXPECT_TRUE(eachLogged(1)) << failuresLogged().size() << " items logged";

    // Failing another way is a new state: logged once more.
    missingError = QStringLiteral("The disk is not mounted");
    PlayerConfiguration changed = mirrored(items);
    // A new request id makes the otherwise equal configuration a change, so the queue is walked
    // again at once rather than at the next retry.
    changed.playbackRequestID = QUuid::createUuid();
    save(changed);
    advance(clock, 1500);
    EXPECT_TRUE(eachLogged(2));
}

// The staged lumaveils are the first queued item of each id, resolved in the queue's order.
TEST_F(CoordinatorFixture, StagingTakesTheFirstQueuedItemOfEachIdInQueueOrder)
{
    // The same id under another title: whichever title is staged tells which of the two entries
    // was taken.
    PlaylistItem again = item("two");
    again.title = QStringLiteral("two again");
    save(mirrored({item("one"), item("three"), item("two"), item("three"), again, item("four")}));
    start();
    advance(clock, 300);
    // Forgets what the reconciliation resolved, so the list holds just what the full update asks
    // for. "one" is then absent from it, since the playing item has already been resolved.
    resolvedIds.clear();
    advance(clock, 1200);
    ASSERT_EQ(aerialArgs.size(), 1u);
    EXPECT_EQ(resolvedIds, (std::vector<QString>{"three", "two", "four"}));
    QStringList titles;
    for (const CustomAerialDefinition& definition : aerialArgs.front().staged)
        titles << definition.title;
    // The staged list is ordered by id and not by queue position: "four" comes first although it
    // is queued last. "two" instead of "two again" shows that the earlier duplicate wins.
    EXPECT_EQ(titles, (QStringList{"four", "one", "three", "two"}));
}

TEST(PrimarySetTest, MirroredPicksTheMainScreenElseTheFirstUuidTextIndividualPicksAll)
{
    // B is listed before A on purpose, so choosing A in the fallback cases proves that the UUID
    // text decides and not the position in the list.
    const std::vector<QUuid> ids = {displayB, displayA};
    using Set = std::set<QUuid, UuidLess>;
    EXPECT_EQ(PlayerCoordinator::primarySet(DisplayMode::mirrored, ids, displayB), Set({displayB}));
    // A main screen that is not among the given ids is treated like having none.
    EXPECT_EQ(PlayerCoordinator::primarySet(DisplayMode::mirrored, ids, QUuid::createUuid()), Set({displayA}));
    EXPECT_EQ(PlayerCoordinator::primarySet(DisplayMode::mirrored, ids, std::nullopt), Set({displayA}));
    EXPECT_EQ(PlayerCoordinator::primarySet(DisplayMode::individual, ids, displayB), Set({displayA, displayB}));
    EXPECT_TRUE(PlayerCoordinator::primarySet(DisplayMode::mirrored, {}, std::nullopt).empty());
}

TEST_F(CoordinatorFixture, SwitchingToIndividualMakesEveryPlayerPrimaryAndReschedulesItsTimer)
{
    // Makes B the main screen. By UUID text alone A would be primary, so this also shows that the
    // main screen is consulted.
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
    // B was primary before the switch and remains so; A's flag changes from false to true, which
    // gives the single new timer schedule.
    EXPECT_EQ(log->timerSchedules, schedules + 1) << "only the player whose flag changed";
}

// Disabling takes a fast path that changes the existing model directly, without waiting for the
// delayed pass.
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
    platform::ScopedLogCapture capture;
    individual.individual[displayA].isDisabled = true;
    save(individual);
    // Pending events are delivered but the clock stands still, so no delayed reconciliation can
    // account for the change seen next.
    pump();
    EXPECT_TRUE(coordinator->playerModels().at(displayA)->isIndividuallyDisabled.value()) << "before any reconciliation";
    advance(clock, 300);
    individual.playbackRequestID = QUuid::createUuid(); // a new configuration with the same flags
    save(individual);
    advance(clock, 300);
    EXPECT_EQ(countLines(capture, QStringLiteral("🚫 Fast-path: updating isDisabled=true for screen A0000000-0000-4000-8000-000000000001")), 1)
        << "an identical configuration logs nothing";
}

// Requests made during a running aerial call are neither run beside it nor lost: they are merged
// into one validation that follows when it ends.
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
    // The first call runs from about 1150 to 3150 ms. The full update asked for at 2100 ms is due
    // a second later, at about 3100 ms, so it still meets the running call and is folded in as
    // well.
    advance(clock, 1100);
    EXPECT_EQ(aerialCalls, 1) << "nothing reaches the aerial manager while a call is in flight";

    advance(clock, 3000);
    EXPECT_EQ(maxAerialInFlight, 1);
    ASSERT_EQ(aerialCalls, 2) << "the folded requests become exactly one follow-up validation";
    EXPECT_EQ(aerialReasons.back(), AerialReconcileReason::playerStateChanged) << "the later request's reason";
    // Outlasts the second call, to show that the merged requests leave no further one behind.
    advance(clock, 3000);
    EXPECT_EQ(aerialCalls, 2);
}

// A new full update differs from the folded requests above: it cancels the update it replaces, and
// with it that update's aerial call, and then makes its own call instead of being coalesced.
TEST_F(CoordinatorFixture, AReplacedFullUpdateStopsItsAerialCallAndTheNewOneReconcilesItself)
{
    aerialStopsWhenCancelled = true;
    save(mirrored({item("one")}));
    start();
    advance(clock, 1300); // the first full update's aerial call runs from about 1150 ms
    ASSERT_EQ(aerialCalls, 1);
    platform::ScopedLogCapture capture;
    coordinator->scheduleSystemWallpaperUpdate(std::vector<std::shared_ptr<PlayerModel>>{coordinator->playerModels().begin()->second});
    pump();
    EXPECT_FALSE(coordinator->isReconcilingWallpaper()) << "the replaced update's call ends at once";
    EXPECT_EQ(countLines(capture, QStringLiteral("⚠️ Wallpaper reconcile failed: The operation was cancelled.")), 1);
    // The new update waits its usual second from this point, so by 1100 ms its call has begun.
    advance(clock, 1100);
    EXPECT_EQ(aerialCalls, 2) << "the new update reaches the aerial manager itself";
    EXPECT_EQ(aerialReasons.back(), AerialReconcileReason::playerStateChanged);
    EXPECT_EQ(countLines(capture, QStringLiteral("coalesced while another wallpaper reconciliation is running")), 0);
    EXPECT_EQ(maxAerialInFlight, 1);
}

// The setting is saved as off before the coordinator exists, so its first delivery already counts
// as a change from the default of true, at a time when there are no players to ask for a frame.
TEST_F(CoordinatorFixture, AerialCreationOffKeepsTheAerialManagerOutAndTurningItOffAsksEveryPlayerForAFrame)
{
    const platform::DefaultsKey<bool> aerialCreation(QStringLiteral("enableAerialCreation"), true, suite);
    aerialCreation.set(false);
    save(mirrored({item("one")}));
    {
        platform::ScopedLogCapture capture;
        start();
        EXPECT_EQ(countLines(capture, QStringLiteral("Aerial creation setting changed: true -> false")), 1) << "the initial delivery";
        EXPECT_EQ(countLines(capture, QStringLiteral("Triggering snapshot capture on all 0 players")), 1);
    }
    advance(clock, 2000);
    coordinator->scheduleWallpaperValidation(AerialReconcileReason::fileChanged);
    advance(clock, 2000);
    EXPECT_EQ(aerialCalls, 0);

    aerialCreation.set(true);
    advance(clock, 1200);
    EXPECT_EQ(aerialCalls, 1) << "turning it on runs a full update about 1 s later";
    EXPECT_TRUE(coordinator->wallpaperRecoveryRequestID().has_value());
    // Lets the 2-second aerial call end before the setting is turned off again.
    advance(clock, 2500);

    const int before = log->captures;
    aerialCreation.set(false);
    advance(clock, 50);
    // One frame for each of the two players, within 50 ms and so well before any full update could
    // be due.
    EXPECT_EQ(log->captures, before + 2);
}

// Every case gets its own coordinator, so its first full update makes exactly one aerial call to
// inspect. Selection and staging differ: the selection names what each display shows now, while
// staging also covers items waiting in the queues.
TEST_F(CoordinatorFixture, TheDesiredStateSelectsEveryVisibleDisplayAndStagesEachQueuedLumaveilOnce)
{
    screens.setScreens({platform::FakeScreenProvider::makeScreen("A", displayA), platform::FakeScreenProvider::makeScreen("B", displayB),
        platform::FakeScreenProvider::makeScreen("C", displayC)});
    struct Case {
        const char* name;
        PlayerConfiguration configuration;
        AerialSelection selection;
        QStringList staged;
    };
    const QString a = AgentText::uuidText(displayA);
    const QString b = AgentText::uuidText(displayB);
    const QString c = AgentText::uuidText(displayC);
    PlayerConfiguration disabled;
    disabled.mode = DisplayMode::individual;
    disabled.playbackState = PlaybackState::playing;
    disabled.individual[displayA] = queue({item("one"), item("two")});
    disabled.individual[displayB] = queue({item("three")});
    // A disabled queue takes its display out of the selection and its items out of staging, so
    // "three" must not appear in the expected lists.
    disabled.individual[displayB].isDisabled = true;
    PlayerConfiguration shared = disabled;
    // Replacing the whole queue also drops the disabled flag that came with the copy, so display B
    // is selected again in this case.
    shared.individual[displayB] = queue({item("one"), item("missing")});
    const std::vector<Case> cases = {
        {"mirrored on three displays", mirrored({item("two"), item("one"), item("three"), item("one")}), {{a, "two"}, {b, "two"}, {c, "two"}},
            {"one", "three", "two"}},
        {"individual with a disabled queue", disabled, {{a, "one"}}, {"one", "two"}},
        {"one lumaveil on two displays; an unresolvable queued item", shared, {{a, "one"}, {b, "one"}}, {"one", "two"}},
    };
    for (const Case& testCase : cases) {
        aerialArgs.clear();
        save(testCase.configuration);
        start();
        advance(clock, 1500);
        ASSERT_EQ(aerialArgs.size(), 1u) << testCase.name;
        const AerialCall& call = aerialArgs.front();
        EXPECT_EQ(call.selection, testCase.selection) << testCase.name;
        QStringList staged;
        for (const CustomAerialDefinition& definition : call.staged) {
            staged << definition.lumaveilId;
            EXPECT_EQ(definition.screenID, a) << testCase.name << ": the first model's display";
            EXPECT_EQ(definition.videoURL, QUrl::fromLocalFile(QStringLiteral("/cache/") + definition.lumaveilId + QStringLiteral(".mov")))
                << testCase.name << ": the cache copy";
        }
        EXPECT_EQ(staged, testCase.staged) << testCase.name;
        EXPECT_EQ(coordinator->desiredWallpaperState().stagedAerials, call.staged) << testCase.name;
        // The call started at about 1150 ms needs until about 3150 ms; this reaches 4000 ms, so it
        // has ended before the coordinator goes and the next case begins.
        advance(clock, 2500);
        coordinator.reset();
    }
}

// The desired state carries the id of the play request it was built for. If a newer request
// arrives during building, the result is dropped, so an outdated id never reaches the aerial call.
TEST_F(CoordinatorFixture, APlayRequestWhileTheDesiredStateIsBuiltDropsThatUpdateAndTheNextCarriesItsID)
{
    PlayerConfiguration configuration = mirrored({item("one"), item("slow-two")});
    configuration.playbackRequestID = QUuid::createUuid();
    save(configuration);
    start();
    advance(clock, 1300); // the full update started at about 1150 ms resolves the queued item until about 1650 ms
    ASSERT_TRUE(aerialArgs.empty());
    const QUuid playRequest = QUuid::createUuid();
    configuration.playbackRequestID = playRequest;
    save(configuration);
    // The replacement needs about 150 ms for its pass, a second of waiting and 500 ms for the slow
    // item, so its call starts about 1650 ms after the save and is well under way here.
    advance(clock, 3000);
    ASSERT_EQ(aerialArgs.size(), 1u) << "the update built for the old request never reaches the aerial manager";
    EXPECT_EQ(aerialArgs.front().recoveryRequestID, playRequest);
    EXPECT_EQ(coordinator->desiredWallpaperState().recoveryRequestID, playRequest);
}

// A full update in legacy mode needs a connected daemon, whereas a validation goes ahead without
// one. Having no manager at all and having one that is not connected must behave alike.
TEST_F(CoordinatorFixture, LegacyModeWithoutAConnectedDaemonStoresTheDesiredStateButOnlyAValidationReconciles)
{
    legacy = true;
    auto fake = std::make_shared<FakeDaemonManager>();
    save(mirrored({item("one")}));
    for (const bool hasManager : {false, true}) {
        daemon = hasManager ? fake : nullptr;
        aerialCalls = 0;
        platform::ScopedLogCapture capture;
        start();
        advance(clock, 1500);
        EXPECT_EQ(aerialCalls, 0) << hasManager;
        EXPECT_EQ(countLines(capture, QStringLiteral("Legacy Aerial mode but daemon status was not connected, aborting")), 1) << hasManager;
        EXPECT_FALSE(coordinator->desiredWallpaperState().isEmpty()) << hasManager;
        coordinator->scheduleWallpaperValidation(AerialReconcileReason::fileChanged);
        advance(clock, 300);
        EXPECT_EQ(aerialCalls, 1) << hasManager << ": the validation does not ask for the daemon";
        advance(clock, 2500);
        coordinator.reset();
    }
    // Counts only the second round, since the first had no manager to ask.
    EXPECT_GE(fake->updates, 1) << "the status is refreshed before it is read";

    fake->current = DaemonStatus::connected;
    aerialCalls = 0;
    // The daemon field still holds the fake from the last round, so the status is the one thing
    // that differs from the run that was aborted.
    start();
    advance(clock, 1500);
    EXPECT_EQ(aerialCalls, 1);
}

// The log level follows changes of state: the first skipped update is a warning, and further ones
// in the same state are plain information until the daemon has been connected in between.
TEST_F(CoordinatorFixture, AMissingDaemonIsAWarningWhenItBeginsAndNotAtEveryItemOfTheQueue)
{
    legacy = true;
    auto fake = std::make_shared<FakeDaemonManager>();
    daemon = fake;
    platform::ScopedLogCapture capture;
    const QString message = QStringLiteral("Legacy Aerial mode but daemon status was not connected, aborting");
    const auto said = [&](platform::LogPriority priority) {
        int count = 0;
        for (const platform::LogRecord& record : capture.records())
            count += record.message.contains(message) && record.priority == priority;
        return count;
    };
    save(mirrored({item("one")}));
    start();
    advance(clock, 1500);
    // The queue moves on, item after item.
    for (const char* next : {"two", "three", "four"}) {
        save(mirrored({item(next)}));
        // Each item gets enough time for its own full update, due about 1150 ms after the save, so
        // four updates are skipped: one warning and three information lines.
        advance(clock, 1500);
    }
    EXPECT_EQ(said(platform::LogPriority::warning), 1);
    EXPECT_EQ(said(platform::LogPriority::info), 3) << "each skipped update is still in the journal";

    // Connected for a while, then missing again: a new state, a new warning.
    fake->reported = DaemonStatus::connected;
    save(mirrored({item("five")}));
    // Long enough for the 2-second aerial call to finish as well, so the next update does not meet
    // a running call.
    advance(clock, 3500);
    EXPECT_EQ(aerialCalls, 1);
    fake->reported = DaemonStatus::notRegistered;
    save(mirrored({item("six")}));
    advance(clock, 1500);
    EXPECT_EQ(said(platform::LogPriority::warning), 2);
}
