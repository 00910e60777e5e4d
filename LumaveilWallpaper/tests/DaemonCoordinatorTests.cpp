/*
 * Exercises DaemonCoordinator against a fake manager, a fake clock and a preferences store in a
 * temporary directory, so no real daemon or real waiting is involved. Each test builds a
 * CoordinatorWorld, adjusts its settings, then starts the coordinator or calls its initialisation
 * directly. Where start() is used, pump() follows before results are read, and advance() moves
 * time to trigger polls. Outcomes are read from three places: the stored daemonConnected value,
 * the manager's update counter and the captured log lines.
 */
#include "AgentTestSupport.h"

#include "LumaveilWallpaper/DaemonCoordinator.h"
#include "Platform/Log/LogSink.h"

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace agenttest;

namespace {

// Member order matters: suite needs the path from dir, and coordinator comes last so that it is
// destroyed first, while the store and clock it points to still exist. The callbacks capture this,
// so a world must stay at the address where it was built.
struct CoordinatorWorld {
    QTemporaryDir dir;
    platform::UserDefaults suite{QString::fromLatin1(SharedSettings::suiteName), dir.path()};
    tovrani::FakeClock clock;
    std::shared_ptr<FakeDaemonManager> manager = [] {
        auto manager = std::make_shared<FakeDaemonManager>();
        manager->current = DaemonStatus::loading;
        manager->reported = DaemonStatus::requiresApproval;
        return manager;
    }();
    int managersMade = 0;
    bool modernSystem = false;
    std::unique_ptr<DaemonCoordinator> coordinator;

    CoordinatorWorld()
    {
        // Both callbacks read the members when called, not when built, so a test can still change
        // modernSystem or manager after construction, as long as it does so before the coordinator
        // asks.
        coordinator = std::make_unique<DaemonCoordinator>(DaemonCoordinator::Environment{&suite, &clock, [this] { return modernSystem; },
            [this]() -> std::shared_ptr<DaemonManaging> {
                ++managersMade;
                return manager;
            }});
    }
    // Returns an invalid QVariant if the key was never written, which is distinct from a stored
    // false.
    QVariant connected() const { return suite.value(QStringLiteral("daemonConnected")); }
};

int count(const platform::ScopedLogCapture& capture, const QString& message)
{
    // Matches by substring and counts a record once even if the text occurs in it twice.
    int n = 0;
    for (const platform::LogRecord& record : capture.records())
        n += record.message.contains(message) ? 1 : 0;
    return n;
}

} // namespace

TEST(DaemonCoordinatorTest, TheDaemonIsUsedOnOlderSystemsOrWhenLegacyAerialsAreForced)
{
    struct Case {
        bool modernSystem;
        bool forceLegacy;
        bool needsDaemon;
        const char* reason;
    };
    for (const Case& c : {Case{true, false, false, "macOS 26.0+, no daemon needed"}, Case{true, true, true, "Force legacy enabled, daemon needed"},
             Case{false, false, true, "Legacy macOS, daemon needed"}}) {
        // A fresh world per case keeps a daemonConnected value written by one case out of the
        // next.
        CoordinatorWorld world;
        world.modernSystem = c.modernSystem;
        world.suite.setValue(QStringLiteral("forceLegacyAerials"), c.forceLegacy);
        platform::ScopedLogCapture capture;
        world.coordinator->start();
        pump();
        EXPECT_EQ(world.coordinator->daemonManager() != nullptr, c.needsDaemon) << c.reason;
        // At least one, not exactly one: the reason may be logged more than once during a start.
        EXPECT_GE(count(capture, QString::fromLatin1(c.reason)), 1) << c.reason;
        if (c.needsDaemon) {
            EXPECT_EQ(count(capture, QStringLiteral("System requires daemon - initializing")), 1) << c.reason;
            EXPECT_EQ(world.connected(), QVariant(false)) << c.reason;
        } else {
            EXPECT_EQ(count(capture, QStringLiteral("shouldInitializeDaemon returned: false")), 1);
            EXPECT_EQ(count(capture, QStringLiteral("System doesn't require daemon - skipping initialization")), 1);
            EXPECT_FALSE(world.connected().isValid()) << "daemonConnected is not written";
        }
    }
}

TEST(DaemonCoordinatorTest, AnUnconnectedDaemonIsCheckedEveryThreeSecondsUntilItConnects)
{
    CoordinatorWorld world;
    world.suite.setValue(QStringLiteral("daemonConnected"), false);
    world.coordinator->start();
    pump();
    EXPECT_EQ(world.manager->updates, 1) << "the first check";
    EXPECT_TRUE(world.coordinator->isPolling());

    // While the status stays the same each poll checks again, but its lines are logged once (the
    // handler's were logged by the first check).
    platform::ScopedLogCapture capture;
    // Stops 10 ms short of the interval; the first loop pass adds those 10 ms to reach exactly
    // 3000, and later passes advance a full interval.
    advance(world.clock, 2990);
    EXPECT_EQ(world.manager->updates, 1);
    for (int poll = 1; poll <= 3; ++poll) {
        advance(world.clock, poll == 1 ? 10 : 3000);
        EXPECT_EQ(world.manager->updates, 1 + poll);
        EXPECT_TRUE(world.coordinator->isPolling());
    }
    EXPECT_EQ(count(capture, QStringLiteral("Polled daemon status: requiresApproval")), 1);
    // The total proves that three polls produced no line besides the one counted above.
    EXPECT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(world.connected(), QVariant(false));

    // Another unconnected status is a new condition: logged once, then quiet again.
    world.manager->reported = DaemonStatus::notFound;
    advance(world.clock, 3000);
    advance(world.clock, 3000);
    // Four checks so far (one at start, three in the loop) plus two for notFound.
    EXPECT_EQ(world.manager->updates, 6);
    for (const char* line : {"Daemon connected changed from false to false", "Daemon disconnected! Restarting status polling.",
             "Starting daemon status polling...", "Polled daemon status: notFound"})
        EXPECT_EQ(count(capture, QString::fromLatin1(line)), 1) << line;
    // One earlier line plus the four just checked; the second notFound poll added none.
    EXPECT_EQ(capture.records().size(), 5u);

    world.manager->reported = DaemonStatus::connected;
    advance(world.clock, 3000);
    EXPECT_EQ(world.manager->updates, 7);
    EXPECT_FALSE(world.coordinator->isPolling());
    EXPECT_EQ(world.connected(), QVariant(true));
    EXPECT_EQ(count(capture, QStringLiteral("Daemon connected changed from false to true")), 1);
    EXPECT_EQ(count(capture, QStringLiteral("Daemon connected! Stopping status polling.")), 1);
    // Three full intervals, enough for three more checks if the timer were still running.
    advance(world.clock, 9000);
    EXPECT_EQ(world.manager->updates, 7) << "no checks once connected";
}

TEST(DaemonCoordinatorTest, AConnectedDaemonIsNeverPolledAndALaterDisconnectOnlyWritesTheValue)
{
    CoordinatorWorld world;
    world.suite.setValue(QStringLiteral("daemonConnected"), true);
    world.manager->reported = DaemonStatus::connected;
    platform::ScopedLogCapture capture;
    world.coordinator->start();
    pump();
    EXPECT_FALSE(world.coordinator->isPolling());
    EXPECT_EQ(count(capture, QStringLiteral("Starting daemon status polling...")), 0);
    EXPECT_EQ(count(capture, QStringLiteral("Status is connected, no polling needed")), 1);
    EXPECT_EQ(world.connected(), QVariant(true));

    world.manager->current = DaemonStatus::notRegistered;
    // Nothing is pumped or advanced after the assignment, so the new value has to be stored
    // synchronously with the status change.
    EXPECT_EQ(world.connected(), QVariant(false));
    EXPECT_FALSE(world.coordinator->isPolling()) << "a drop from connected does not restart polling";
    advance(world.clock, 6000);
    // The single update dates from start(); two further intervals add none.
    EXPECT_EQ(world.manager->updates, 1);
}

TEST(DaemonCoordinatorTest, ASecondInitializationKeepsTheFirstManager)
{
    CoordinatorWorld world;
    world.coordinator->initializeDaemon();
    const auto first = world.coordinator->daemonManager();
    // Capturing starts after the first call, so only the second call's messages are counted.
    platform::ScopedLogCapture capture;
    world.coordinator->initializeDaemon();
    EXPECT_EQ(world.coordinator->daemonManager(), first);
    EXPECT_EQ(world.managersMade, 1);
    EXPECT_EQ(count(capture, QStringLiteral("Daemon manager already exists")), 1);

    CoordinatorWorld failing;
    // The factory now returns null, so initialisation leaves no manager and the explicit polling
    // request must do nothing.
    failing.manager = nullptr;
    failing.coordinator->initializeDaemon();
    failing.coordinator->startStatusPolling();
    EXPECT_EQ(failing.coordinator->daemonManager(), nullptr);
    EXPECT_FALSE(failing.coordinator->isPolling()) << "no polling without a manager";
}
