/*
 * Drives the state machine that decides which card is drawn as a raised copy, and checks each
 * publication it attempts. A hover report makes a card active and publishes it flat; its transform
 * comes on with the next clock turn. A card that loses the hover stays drawn as an exiting copy
 * for 260 ms, unless it is hovered again or its source goes. Time is a fake clock, so timers fire
 * only when a test advances it, and a publication that would draw nothing new is skipped.
 */
#include "LumaveilUI/Cards/CardPromotionCoordinator.h"

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace std::chrono_literals;
using tovrani::FakeClock;

namespace {

using Coordinator = CardPromotionCoordinator<QString, int>;
using Source = Coordinator::Source;
const QString grid = QStringLiteral("Grid");

// A coordinator on fake time; `take()` gives the publications attempted since the last call, a skipped
// one marked " (skipped)".
struct CoordinatorFixture {
    FakeClock clock;
    CardPromotionDiagnostics diagnostics{false, clock, [](const QString&) {}};
    Coordinator coordinator{clock, diagnostics};
    QStringList attempts;

    CoordinatorFixture()
    {
        coordinator.onPublish = [this](const QString& reason, bool published) { attempts.append(published ? reason : reason + " (skipped)"); };
        // Card A covers x 0 to 100 and card B 120 to 220. Both are registered before a test
        // begins, and take() then drops the publication this causes, so tests start with an empty
        // list.
        coordinator.updateSources({{"A", source(0)}, {"B", source(120)}}, grid, "appear");
        take();
    }
    static Source source(double x) { return Source{QRectF(x, 0, 100, 60), int(x)}; }
    void hover(const char* id, QPointF location = {10, 10})
    {
        // An id other than A is given B's source.
        const QString key = QString::fromLatin1(id);
        coordinator.hoverChanged(key, source(key == "A" ? 0 : 120), location, true, false, grid);
    }
    // A report without an id means the pointer is on no card, which sends the active one into its
    // exit.
    void leave() { coordinator.hoverChanged(std::nullopt, std::nullopt, std::nullopt, true, false, grid); }
    // The ids run from the bottom to the top of the drawing order.
    QStringList order() const
    {
        QStringList ids;
        for (const auto& entry : coordinator.snapshot().rendered)
            ids.append(entry.id);
        return ids;
    }
    QStringList take() { return std::exchange(attempts, {}); }
};

} // namespace

// The state before the first publication counts as empty, so publishing an empty snapshot changes
// nothing and returns false.
TEST(CardPromotionCoordinator, ANewCoordinatorSkipsAnEmptyPublication)
{
    FakeClock clock;
    CardPromotionDiagnostics diagnostics(false, clock);
    Coordinator coordinator(clock, diagnostics);
    EXPECT_FALSE(coordinator.publish("test", std::nullopt));
}

TEST(CardPromotionCoordinator, MovingFromAToBExitsAAndLiftsBOnTheNextTurn)
{
    CoordinatorFixture f;
    f.hover("A", {12, 14});
    EXPECT_EQ(f.take(), (QStringList{"trackedActive"}));
    // The copy is first published at rest and lifted one turn later, so there is a flat state to
    // animate from.
    EXPECT_FALSE(f.coordinator.snapshot().rendered.back().transformIsActive);
    f.clock.advance(0ms);
    EXPECT_EQ(f.take(), (QStringList{"activateTransform"}));

    f.hover("B", {4, 5});
    EXPECT_EQ(f.take(), (QStringList{"beginExit:activeChanged", "trackedActive"}));
    EXPECT_EQ(f.coordinator.snapshot().activeID, QString("B"));
    EXPECT_EQ(f.order(), (QStringList{"A", "B"})); // the active copy on top
    const auto& exiting = f.coordinator.snapshot().rendered[0];
    EXPECT_EQ(exiting.hoverLocation, QPointF(12, 14)); // frozen at A's last location
    EXPECT_FALSE(exiting.transformIsActive);
    ASSERT_TRUE(exiting.fallbackSource.has_value());
    // The exiting copy keeps the frame A had, so it can be drawn without asking for the live
    // source.
    EXPECT_EQ(exiting.fallbackSource->frame, QRectF(0, 0, 100, 60));
    EXPECT_FALSE(f.coordinator.snapshot().rendered[1].transformIsActive);

    f.clock.advance(0ms);
    EXPECT_EQ(f.take(), (QStringList{"activateTransform"}));
    EXPECT_TRUE(f.coordinator.snapshot().rendered.back().transformIsActive);

    // The removal is due 260 ms after the exit began. The advance by 0 ms used up none of that, so
    // 259 ms is still too early and one more fires it.
    f.clock.advance(259ms);
    EXPECT_TRUE(f.take().isEmpty());
    f.clock.advance(1ms);
    EXPECT_EQ(f.take(), (QStringList{"exitRemoval:activeChanged"}));
    EXPECT_EQ(f.order(), (QStringList{"B"}));
    EXPECT_EQ(f.coordinator.snapshot().activeID, QString("B"));
}

// With B's hover at 0 ms, A's removal is due at 260. A returns at 100, which cancels that timer
// and starts B's exit, due at 360. At 300 both copies are still there, which shows that the first
// timer no longer acts; at 360 B goes.
TEST(CardPromotionCoordinator, ReturningWithin260MsCancelsTheExit)
{
    CoordinatorFixture f;
    f.hover("A");
    f.clock.advance(0ms);
    f.hover("B");
    f.clock.advance(100ms);
    f.take();

    f.hover("A");
    EXPECT_EQ(f.take(), (QStringList{"cancelExit", "beginExit:activeChanged", "trackedActive"}));
    EXPECT_EQ(f.coordinator.snapshot().activeID, QString("A"));
    EXPECT_FALSE(f.coordinator.snapshot().rendered.back().transformIsActive); // transform scheduled again
    f.clock.advance(0ms);
    EXPECT_TRUE(f.coordinator.snapshot().rendered.back().transformIsActive);
    f.clock.advance(200ms);
    EXPECT_EQ(f.order(), (QStringList{"B", "A"})); // A's first timer is gone
    f.clock.advance(60ms);
    EXPECT_EQ(f.order(), (QStringList{"A"}));
}

TEST(CardPromotionCoordinator, PointerMovesUnderHalfAPointChangeNothing)
{
    CoordinatorFixture f;
    f.hover("A", {10, 10});
    f.clock.advance(0ms);
    f.take();

    struct Case {
        QPointF location;
        bool accepted;
    };
    // Each axis is compared on its own with the last accepted location, and a difference of 0.5 is
    // enough. (10.4, 10.4) is about 0.57 away from (10, 10) and still refused, as neither axis
    // reaches 0.5. (10.5, 10.9) is measured from (10.5, 10.5), so its 0.4 is too little.
    const Case cases[] = {{{10.4, 10.4}, false}, {{10.5, 10}, true}, {{10.5, 10.5}, true}, {{10.5, 10.9}, false}, {{9.9, 10.5}, true}};
    for (const Case& c : cases) {
        const QPointF before = *f.coordinator.hoverLocation();
        f.hover("A", c.location);
        EXPECT_EQ(f.take(), c.accepted ? QStringList{"trackedLocation"} : QStringList{}) << c.location.x() << "," << c.location.y();
        EXPECT_EQ(*f.coordinator.hoverLocation(), c.accepted ? c.location : before);
    }
    // A report without a location is taken while a location is held.
    f.coordinator.hoverChanged(QString("A"), CoordinatorFixture::source(0), std::nullopt, true, false, grid);
    EXPECT_EQ(f.take(), (QStringList{"trackedLocation"}));
    f.coordinator.hoverChanged(QString("A"), CoordinatorFixture::source(0), std::nullopt, true, false, grid);
    EXPECT_TRUE(f.take().isEmpty());
}

TEST(CardPromotionCoordinator, ScrollBeginsWithAActiveAndBExiting)
{
    CoordinatorFixture f;
    // Hovering B and then A leaves B exiting and A active when the scroll begins.
    f.hover("B");
    f.hover("A");
    f.take();
    f.coordinator.scrollingChanged(true, true, grid);
    // A's exit already draws the new state, so the scroll's own publication finds nothing new.
    EXPECT_EQ(f.take(), (QStringList{"beginExit:scroll", "scrollLiveSourceRequired (skipped)"}));
    EXPECT_FALSE(f.coordinator.snapshot().activeID.has_value());
    EXPECT_EQ(f.order(), (QStringList{"B", "A"}));
    for (const auto& entry : f.coordinator.snapshot().rendered)
        EXPECT_FALSE(entry.fallbackSource.has_value()) << entry.id.toStdString(); // live sources only
    EXPECT_TRUE(f.coordinator.liveSourceRequiredExitIDs().contains("A"));
    EXPECT_TRUE(f.coordinator.liveSourceRequiredExitIDs().contains("B"));

    // Scrolling with only exiting copies publishes the change of their fallback itself.
    CoordinatorFixture g;
    g.hover("A");
    g.leave();
    g.take();
    g.coordinator.scrollingChanged(true, true, grid);
    // Here no active card starts an exit, so nothing has published the loss of the fallback yet
    // and the scroll does it. A repeated call finds the fallback already gone and does not even
    // attempt a publication.
    EXPECT_EQ(g.take(), (QStringList{"scrollLiveSourceRequired"}));
    g.coordinator.scrollingChanged(true, true, grid);
    EXPECT_TRUE(g.take().isEmpty());

    // Nothing active or exiting: nothing happens.
    CoordinatorFixture h;
    h.coordinator.scrollingChanged(true, true, grid);
    EXPECT_TRUE(h.take().isEmpty());
}

TEST(CardPromotionCoordinator, SourcesWithoutTheActiveCardEndItAtOnce)
{
    CoordinatorFixture f;
    f.hover("A");
    f.take();
    f.coordinator.updateSources({{"B", CoordinatorFixture::source(120)}}, grid, "membership");
    EXPECT_EQ(f.take(), (QStringList{"beginExit:missingSource", "updateSources:membership (skipped)"}));
    EXPECT_TRUE(f.order().isEmpty()); // nothing could be captured: the copy is gone at once
    // The exit's timer is still running although no copy is drawn any more, so an empty drawing
    // list does not mean that no exit is pending.
    EXPECT_TRUE(f.coordinator.hasExitTask("A"));

    // An exiting card whose source leaves is dropped, and the update says so.
    CoordinatorFixture g;
    g.hover("A");
    g.hover("B");
    g.take();
    g.coordinator.updateSources({{"B", CoordinatorFixture::source(120)}}, grid, "membership");
    // B stays active, so no exit begins here. A's copy and its timer go together, and the reason
    // given to the update gets the suffix :sourceMissing.
    EXPECT_EQ(g.take(), (QStringList{"updateSources:membership:sourceMissing"}));
    EXPECT_EQ(g.order(), (QStringList{"B"}));
    EXPECT_FALSE(g.coordinator.hasExitTask("A"));
}

TEST(CardPromotionCoordinator, ASecondLiveSourceRequiredExitPublishesOnceAThirdNothing)
{
    CoordinatorFixture f;
    f.hover("A", {3, 4});
    f.coordinator.exitActive(grid, "disabled", false);
    EXPECT_EQ(f.take(), (QStringList{"trackedActive", "beginExit:disabled"}));
    f.clock.advance(100ms);
    // The card is already exiting, so this call only adds the need for a live source. It restarts
    // neither the timer nor the location: 100 + 160 ms reaches the first deadline, and the removal
    // still carries the first reason, "disabled".
    f.coordinator.beginExit("A", QPointF(50, 50), grid, "scroll", true);
    EXPECT_EQ(f.take(), (QStringList{"beginExit:scroll:liveSourceRequired"}));
    f.coordinator.beginExit("A", QPointF(60, 60), grid, "scroll", true);
    EXPECT_TRUE(f.take().isEmpty());
    EXPECT_EQ(f.coordinator.snapshot().rendered[0].hoverLocation, QPointF(3, 4)); // the first exit's location stands
    f.clock.advance(160ms);                                                       // the first exit's deadline
    EXPECT_EQ(f.take(), (QStringList{"exitRemoval:disabled"}));
}

TEST(CardPromotionCoordinator, CancelAllTasksKeepsAnExitingCopy)
{
    CoordinatorFixture f;
    f.hover("A");
    f.hover("B");
    // This comes before the next turn, so two tasks are dropped: A's removal and B's transform.
    // The state they would have changed stays as it is, which is why B remains pending.
    f.coordinator.cancelAllTasks();
    f.clock.advance(1000ms);
    EXPECT_EQ(f.order(), (QStringList{"A", "B"}));
    EXPECT_FALSE(f.coordinator.hasExitTask("A"));
    EXPECT_EQ(f.coordinator.pendingTransformID(), QString("B")); // its transform never comes on
    EXPECT_FALSE(f.coordinator.transformActiveID().has_value());
    f.take();
    f.hover("A"); // naming A again ends its exit
    EXPECT_EQ(f.take(), (QStringList{"cancelExit", "beginExit:activeChanged", "trackedActive"}));
    EXPECT_EQ(f.order(), (QStringList{"B", "A"}));
}

TEST(CardPromotionCoordinator, DisabledTrackingOnlyCountsTheCallback)
{
    FakeClock clock;
    // The diagnostics must be on here, since their counters stay at 0 when they are off.
    CardPromotionDiagnostics diagnostics(true, clock, [](const QString&) {});
    Coordinator coordinator(clock, diagnostics);
    coordinator.hoverChanged(QString("A"), CoordinatorFixture::source(0), QPointF(1, 1), false, false, grid);
    EXPECT_FALSE(coordinator.activeID().has_value());
    EXPECT_EQ(diagnostics.counters().suppressedTrackingCallbacks, 1);
    EXPECT_EQ(diagnostics.counters().stateWrites, 0);
}

TEST(CardPromotionCoordinator, ScrollEndExitsTheActiveCardOnlyWhenDisabled)
{
    CoordinatorFixture f;
    f.hover("A");
    f.take();
    // The first argument says that scrolling has ended, the second whether tracking is enabled.
    // The active card survives the end of a scroll and leaves only when tracking is off.
    f.coordinator.scrollingChanged(false, true, grid);
    EXPECT_TRUE(f.take().isEmpty());
    f.coordinator.scrollingChanged(false, false, grid);
    EXPECT_EQ(f.take(), (QStringList{"beginExit:disabledAfterScroll"}));
}

TEST(CardPromotionSignature, CoordinatesRoundToHalfPoints)
{
    struct Case {
        double value;
        int64_t halfPoints;
    };
    // The value is doubled and rounded, with ties going away from zero: 10.2 gives 20.4 and so 20,
    // 10.25 gives 20.5 and so 21, and -10.25 gives -21.
    const Case cases[] = {{10.1, 20}, {10.2, 20}, {10.3, 21}, {10.25, 21}, {-10.25, -21}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(cardPromotionHalfPoints(c.value), c.halfPoints) << c.value;
    // A turned rectangle is standardized first.
    const CardPromotionSourceFrameSignature<QString> turned("A", QRectF(10, 10, -4, -6));
    EXPECT_EQ(turned.minX, 12);
    EXPECT_EQ(turned.minY, 8);
    EXPECT_EQ(turned.width, 8);
    EXPECT_EQ(turned.height, 12);
    // Moves within the same half point do not republish.
    CoordinatorFixture f;
    f.hover("A", {10.1, 10});
    f.take();
    // 10.1 and 10.2 both round to 20 half points, and the frame's 0.2 rounds to 0. Not even a
    // skipped attempt is recorded.
    f.coordinator.hoverChanged(QString("A"), CardPromotionResolvedSource<int>{QRectF(0.2, 0, 100, 60), 0}, QPointF(10.2, 10), true, false, grid);
    EXPECT_TRUE(f.take().isEmpty());
}
