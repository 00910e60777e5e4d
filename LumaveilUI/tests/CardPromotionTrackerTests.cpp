/*
 * Feeds pointer events to CardPromotionTracker and checks which hover, tap, menu and location
 * reports come out. TrackerFixture turns the callbacks into string lists and passes each reported
 * hover back as the active id, so the tracker sees the same feedback loop as with a real host. A
 * fake clock controls the 60 ms grace period before a hover clears and the work left for the next
 * turn. Events are answered at once with whether they were consumed, while taps arrive only after
 * the clock is advanced.
 */
#include "LumaveilUI/Cards/CardPromotionTracker.h"

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace std::chrono_literals;
using tovrani::FakeClock;
using Event = CardPromotionTracker::Event;

namespace {

// Two cards side by side with a 10-point gap; hover reports are kept as "A@x,y" or "none".
struct TrackerFixture {
    FakeClock clock;
    CardPromotionDiagnostics diagnostics{false, clock, [](const QString&) {}};
    CardPromotionTracker tracker{clock, diagnostics};
    QStringList hovers;
    QStringList taps;
    QStringList pointers;
    QStringList menus;
    bool menuHasEntries = true;

    TrackerFixture()
    {
        tracker.setViewBounds(QRectF(0, 0, 400, 200));
        tracker.onHoverChanged = [this](const std::optional<QString>& id, const std::optional<QPointF>& location) {
            // A location has to come with every id, because it is dereferenced here. It is
            // relative to the card's own corner: view point 150,30 on B, which starts at x 110,
            // reads "B@40,30".
            hovers.append(id ? QStringLiteral("%1@%2,%3").arg(*id).arg(location->x()).arg(location->y()) : QStringLiteral("none"));
            // Copies the current configuration and changes only the active id, so the frames and
            // the enabled flag survive the update.
            CardPromotionTracker::Configuration next = tracker.configuration();
            next.activeID = id; // the host follows the reports
            tracker.update(next);
        };
        tracker.onTap = [this](const QString& id) { taps.append(id); };
        tracker.onPointerLocationChanged = [this](const std::optional<QPointF>& p) {
            pointers.append(p ? QStringLiteral("%1,%2").arg(p->x()).arg(p->y()) : QStringLiteral("none"));
        };
        tracker.showContextMenu = [this](const QString& id, QPointF) {
            menus.append(id);
            return menuHasEntries;
        };
        CardPromotionTracker::Configuration configuration;
        // A covers x 0 to 100 and B x 110 to 210, both with y 0 to 60. The x values in the tests
        // below are chosen around these edges.
        configuration.frames = {{"A", QRectF(0, 0, 100, 60)}, {"B", QRectF(110, 0, 100, 60)}};
        configuration.isEnabled = true;
        tracker.update(configuration);
        // Runs anything the first update left for the next turn, so it cannot mix with a test's
        // own reports.
        clock.advance(0ms);
    }
    void move(double x, double y, bool excluded = false) { tracker.monitoredEvent(Event::move, QPointF(x, y), excluded); }
    // Hands over the list and leaves it empty, so the next check sees only reports made since this
    // one.
    QStringList take(QStringList& list) { return std::exchange(list, {}); }
};

} // namespace

TEST(CardPromotionTracker, CrossingAGapUnder60MsSwitchesWithoutAClear)
{
    TrackerFixture f;
    f.move(50, 30);
    // x 105 is 5 points from either card, too far to count as on one, so the 60 ms wait starts.
    f.move(105, 30); // the gap
    f.clock.advance(59ms);
    // Reaching B one millisecond before the deadline cancels the clear; otherwise "none" would
    // stand between the two reports.
    f.move(150, 30);
    EXPECT_EQ(f.take(f.hovers), (QStringList{"A@50,30", "B@40,30"}));
    // Resting on the gap clears 60 ms after leaving.
    f.move(105, 30);
    f.clock.advance(59ms);
    EXPECT_TRUE(f.hovers.isEmpty());
    f.clock.advance(1ms);
    EXPECT_EQ(f.take(f.hovers), (QStringList{"none"}));
}

TEST(CardPromotionTracker, TheActiveCardKeepsTheHoverCloserToItsEdgeThanANewCardTakesIt)
{
    TrackerFixture f;
    f.move(50, 30);
    // The distance is 1.5 points here and in the second half below; only the active card accepts
    // it. The reported location may lie outside the card, as 101.5 does on a card 100 wide.
    f.move(101.5, 30); // 1.5 points outside A, which is active
    EXPECT_EQ(f.take(f.hovers), (QStringList{"A@50,30", "A@101.5,30"}));

    TrackerFixture g;
    g.move(108.5, 30); // 1.5 points outside B, nothing active
    // Longer than the 60 ms wait, which shows that the point was refused and not merely delayed.
    g.clock.advance(100ms);
    EXPECT_TRUE(g.hovers.isEmpty());
    g.move(109.5, 30); // within 1 point
    EXPECT_EQ(g.take(g.hovers), (QStringList{"B@-0.5,30"}));
}

TEST(CardPromotionTracker, PointerLocationsNeedHalfAPoint)
{
    TrackerFixture f;
    f.move(50, 30);
    f.move(50.4, 30.4);
    // Measured from the last reported point, 50,30, and not from the skipped 50.4,30.4, which is
    // only 0.1 and 0.4 away.
    f.move(50.5, 30);
    EXPECT_EQ(f.take(f.pointers), (QStringList{"50,30", "50.5,30"}));
    f.move(500, 30); // outside the bounds
    EXPECT_EQ(f.take(f.pointers), (QStringList{"none"}));
}

TEST(CardPromotionTracker, TapsWithinFivePointsOnTheSameCard)
{
    struct Case {
        QPointF release;
        bool tap;
    };
    // The offset 3, 4 is exactly 5 points in a straight line and still a tap, so the limit is
    // inclusive. 56 is still on A but 6 points away; 150 is on B.
    const Case cases[] = {{{54, 30}, true}, {{53, 34}, true}, {{56, 30}, false}, {{150, 30}, false}};
    for (const Case& c : cases) {
        TrackerFixture f;
        // The press is never consumed, since whether it becomes a tap is known only at the
        // release.
        EXPECT_FALSE(f.tracker.monitoredEvent(Event::leftPress, QPointF(50, 30), false));
        const bool consumed = f.tracker.monitoredEvent(Event::leftRelease, c.release, false);
        EXPECT_EQ(consumed, c.tap) << c.release.x();
        EXPECT_TRUE(f.taps.isEmpty()); // on the next turn only
        f.clock.advance(0ms);
        EXPECT_EQ(f.taps, c.tap ? QStringList{"A"} : QStringList{}) << c.release.x();
    }
}

TEST(CardPromotionTracker, ContextMenusOnlyConsumeWhenShown)
{
    TrackerFixture f;
    EXPECT_TRUE(f.tracker.monitoredEvent(Event::rightPress, QPointF(50, 30), false));
    f.menuHasEntries = false;
    // The callback is still asked for B, but its false answer leaves the press unconsumed.
    EXPECT_FALSE(f.tracker.monitoredEvent(Event::rightPress, QPointF(150, 30), false));
    EXPECT_EQ(f.menus, (QStringList{"A", "B"}));
    EXPECT_FALSE(f.tracker.monitoredEvent(Event::rightPress, QPointF(300, 150), false)); // no card
    EXPECT_EQ(f.menus.size(), 2);
}

TEST(CardPromotionTracker, AnExclusionMarkerClearsAtOnceExclusionFramesAfter60Ms)
{
    TrackerFixture f;
    f.move(50, 30);
    f.take(f.hovers);
    f.take(f.pointers);
    // The third argument marks the point as excluded. Both reports come without the clock being
    // advanced, although 52,30 lies on A.
    f.move(52, 30, true);
    EXPECT_EQ(f.take(f.hovers), (QStringList{"none"}));
    EXPECT_EQ(f.take(f.pointers), (QStringList{"none"}));

    TrackerFixture g;
    // Starts from the current configuration, because update takes a whole one and a fresh object
    // would lose the card frames.
    CardPromotionTracker::Configuration configuration = g.tracker.configuration();
    configuration.interactionExclusionFrames = {QRectF(40, 20, 30, 30)};
    g.tracker.update(configuration);
    // On A but left of the exclusion frame, which spans x 40 to 70, so A is hovered first and
    // there is something to clear.
    g.move(20, 30);
    g.take(g.hovers);
    g.move(50, 30); // inside the exclusion frame: the location is still reported
    EXPECT_EQ(g.pointers.last(), "50,30");
    EXPECT_TRUE(g.hovers.isEmpty());
    g.clock.advance(60ms);
    EXPECT_EQ(g.take(g.hovers), (QStringList{"none"}));
}

TEST(CardPromotionTracker, DisabledTrackingClearsOnEveryMoveAndTakesNoClicks)
{
    TrackerFixture f;
    f.move(50, 30);
    f.take(f.hovers);
    CardPromotionTracker::Configuration configuration = f.tracker.configuration();
    configuration.isEnabled = false;
    f.tracker.update(configuration);
    EXPECT_TRUE(f.hovers.isEmpty()); // disabling does not clear the hover
    // Drops the location from the first move, so the next check sees only what disabling caused.
    f.take(f.pointers);
    f.clock.advance(0ms);
    EXPECT_EQ(f.take(f.pointers), (QStringList{"none"})); // the location goes on the next turn
    // 52,30 is on A, yet the move reports "none": with tracking off, the position no longer
    // matters.
    f.move(52, 30);
    EXPECT_EQ(f.take(f.hovers), (QStringList{"none"}));
    EXPECT_FALSE(f.tracker.monitoredEvent(Event::rightPress, QPointF(50, 30), false));
    f.tracker.monitoredEvent(Event::leftPress, QPointF(50, 30), false);
    EXPECT_FALSE(f.tracker.monitoredEvent(Event::leftRelease, QPointF(50, 30), false));
    EXPECT_TRUE(f.menus.isEmpty());
}

TEST(CardPromotionTracker, BoundsChangesReevaluateWithNewCardsFromTheCurrentPointer)
{
    TrackerFixture f;
    std::optional<std::pair<QPointF, bool>> pointer = std::make_pair(QPointF(50, 30), false);
    // Lets the tracker ask where the pointer is. No move is sent in this test, so the hover can
    // come only from this answer.
    f.tracker.currentPointer = [&] { return pointer; };
    CardPromotionTracker::Configuration configuration = f.tracker.configuration();
    configuration.interactionBounds = QRectF(0, 0, 300, 200);
    f.tracker.update(configuration);
    // The new bounds are evaluated on the next turn, so nothing would be reported without this
    // step.
    f.clock.advance(0ms);
    EXPECT_EQ(f.take(f.hovers), (QStringList{"A@50,30"}));
}
