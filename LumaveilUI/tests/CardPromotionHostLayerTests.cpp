/*
 * Drives CardPromotionHostLayerState directly, without a window or QML, by calling its hover,
 * scroll and enable handlers and reading back what it wrote. Each test builds a LayerFixture
 * holding the active id and the promoted set that the layer writes to, plus a fake clock. Time
 * passes only through clock.advance, so the lift (next turn) and the removal (260 ms after an
 * exit) fall at exact moments. A check placed before an advance therefore sees the state between a
 * handler and its timers.
 */
#include "LumaveilUI/Cards/CardPromotionHostLayer.h"

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace std::chrono_literals;
using tovrani::FakeClock;

namespace {

// Members are initialised in declaration order, so the clock, the diagnostics and both bound
// values must stay above layer, whose constructor receives them. Passing false gives the layer a
// null pointer in place of the promoted set.
struct LayerFixture {
    explicit LayerFixture(bool withPromotedIDs = true) : layer(activeID, withPromotedIDs ? &promoted : nullptr, clock, diagnostics) {}
    FakeClock clock;
    CardPromotionDiagnostics diagnostics{true, clock, [](const QString&) {}};
    std::optional<QString> activeID;
    // Starts as an empty set, not as none, because the tests dereference it without asking whether
    // it holds a value.
    std::optional<QSet<QString>> promoted = QSet<QString>();
    CardPromotionHostLayerState<QString> layer;

    // Keeps the layer's order, which the comparisons depend on: QStringList equality is element by
    // element, so an exiting A must come before the newer B.
    QStringList rendered() const
    {
        QStringList ids;
        for (const QString& id : layer.renderedIDs())
            ids.append(id);
        return ids;
    }
};

} // namespace

TEST(CardPromotionHostLayer, MovingFromAToBAndLeaving)
{
    LayerFixture f;
    f.layer.handleHoverChanged(QString("A"), QPointF(5, 5));
    EXPECT_FALSE(f.layer.transformActiveID().has_value()); // drawn untransformed first
    // Zero milliseconds suffice, since the lift waits for the next turn and not for a delay.
    f.clock.advance(0ms);
    EXPECT_EQ(f.layer.transformActiveID(), QString("A"));

    // One call both starts A's exit and makes B active. A stays rendered and promoted with its own
    // last location (5, 5), while B has (7, 7).
    f.layer.handleHoverChanged(QString("B"), QPointF(7, 7));
    EXPECT_EQ(f.activeID, QString("B"));
    EXPECT_EQ(f.rendered(), (QStringList{"A", "B"}));
    EXPECT_EQ(f.layer.location("A"), QPointF(5, 5));
    EXPECT_EQ(*f.promoted, (QSet<QString>{"A", "B"}));
    // B's pending lift and A's removal both fall due within this step; only A may disappear.
    f.clock.advance(260ms);
    EXPECT_EQ(f.rendered(), (QStringList{"B"}));
    EXPECT_EQ(*f.promoted, (QSet<QString>{"B"}));
    EXPECT_EQ(f.activeID, QString("B"));

    // Leaving all cards: the active id stays 260 ms, then everything is none.
    f.layer.handleHoverChanged(std::nullopt, std::nullopt);
    EXPECT_EQ(f.activeID, QString("B"));
    // The lift ends in the same call as the exit, before the clock moves, so the card can settle
    // back during the 260 ms.
    EXPECT_FALSE(f.layer.transformActiveID().has_value());
    EXPECT_EQ(f.layer.location("B"), QPointF(7, 7));
    f.clock.advance(260ms);
    EXPECT_FALSE(f.activeID.has_value());
    EXPECT_FALSE(f.layer.hoverLocation().has_value());
    EXPECT_TRUE(f.promoted->isEmpty());
}

// Each case states one rule of the layer and gets a fixture in its untouched starting state.
TEST(CardPromotionHostLayer, Cases)
{
    struct Case {
        const char* name;
        std::function<void(LayerFixture&)> run;
    };
    const Case cases[] = {
        {"returning within 260 ms cancels the removal and schedules the lift again",
            [](LayerFixture& f) {
                f.layer.handleHoverChanged(QString("A"), QPointF(1, 1));
                f.clock.advance(0ms);
                f.layer.handleHoverChanged(std::nullopt, std::nullopt);
                f.clock.advance(100ms);
                f.layer.handleHoverChanged(QString("A"), QPointF(2, 2));
                EXPECT_FALSE(f.layer.isExiting("A"));
                EXPECT_EQ(f.layer.pendingTransformID(), QString("A"));
                // This ends 400 ms after the exit, well past its 260 ms deadline, so a removal
                // that had not been cancelled would have cleared A by now.
                f.clock.advance(300ms);
                EXPECT_EQ(f.activeID, QString("A"));
                EXPECT_EQ(f.layer.transformActiveID(), QString("A"));
            }},
        {"a second exit keeps the first location and deadline",
            [](LayerFixture& f) {
                f.layer.handleHoverChanged(QString("A"), QPointF(1, 1));
                f.layer.exitActive();
                f.clock.advance(100ms);
                f.layer.exitActive();
                // 100 + 160 ms is exactly 260 ms after the first exit. Had the second exit
                // restarted the wait, A would stay active until 360 ms.
                f.clock.advance(160ms);
                EXPECT_FALSE(f.activeID.has_value());
            }},
        {"moves under half a point write nothing, half a point does",
            [](LayerFixture& f) {
                f.layer.handleHoverChanged(QString("A"), QPointF(10, 10));
                // The threshold is per axis: 0.4 on both axes is about 0.57 in a straight line,
                // yet nothing is written.
                f.layer.handleHoverChanged(QString("A"), QPointF(10.4, 10.4));
                EXPECT_EQ(f.layer.hoverLocation(), QPointF(10, 10));
                f.layer.handleHoverChanged(QString("A"), QPointF(10, 10.5));
                EXPECT_EQ(f.layer.hoverLocation(), QPointF(10, 10.5));
                f.layer.handleHoverChanged(QString("A"), std::nullopt); // a point to none is written
                EXPECT_FALSE(f.layer.hoverLocation().has_value());
            }},
        {"the lift does not come on when the pointer left in between",
            [](LayerFixture& f) {
                f.layer.handleHoverChanged(QString("A"), QPointF(1, 1));
                f.layer.handleHoverChanged(std::nullopt, std::nullopt);
                // The lift scheduled by the first call would come due here; leaving has to
                // withdraw it, or a card on its way out would rise again.
                f.clock.advance(0ms);
                EXPECT_FALSE(f.layer.transformActiveID().has_value());
            }},
        {"disabling while nothing scrolls exits; while scrolling it waits for the scroll to end",
            [](LayerFixture& f) {
                f.layer.handleHoverChanged(QString("A"), QPointF(1, 1));
                f.layer.isScrolling = true;
                f.layer.effectiveScrollingChanged(true); // scrolling began: exit
                EXPECT_TRUE(f.layer.isExiting("A"));
                // Lets A's 260 ms exit run out, so the second half starts with no card active.
                f.clock.advance(300ms);
                f.layer.isScrolling = false;
                f.layer.effectiveScrollingChanged(false);
                f.layer.handleHoverChanged(QString("B"), QPointF(1, 1));
                // The flag is set before the handler is called, as enabledChanged behaves
                // differently during a scroll.
                f.layer.isScrolling = true;
                f.layer.enabledChanged(false); // during a scroll: nothing now
                EXPECT_FALSE(f.layer.isExiting("B"));
                f.layer.isScrolling = false;
                f.layer.effectiveScrollingChanged(false);
                EXPECT_TRUE(f.layer.isExiting("B"));
            }},
        {"scrolling with nothing active counts no scroll exit",
            [](LayerFixture& f) {
                f.layer.effectiveScrollingChanged(true);
                EXPECT_EQ(f.diagnostics.counters().scrollExits, 0);
            }},
        {"hover callbacks while tracking is off are only counted",
            [](LayerFixture& f) {
                // Switched off before the first hover, so the active id has never been set and
                // must remain none.
                f.layer.isEnabled = false;
                f.layer.handleHoverChanged(QString("A"), QPointF(1, 1));
                EXPECT_FALSE(f.activeID.has_value());
                EXPECT_EQ(f.diagnostics.counters().suppressedTrackingCallbacks, 1);
            }},
        {"disappearing stops the timers and keeps the state",
            [](LayerFixture& f) {
                f.layer.handleHoverChanged(QString("A"), QPointF(1, 1));
                f.layer.exitActive();
                f.layer.disappear();
                // Far beyond the 260 ms deadline: A is still active and still exiting only because
                // disappear stopped the removal timer.
                f.clock.advance(1000ms);
                EXPECT_EQ(f.activeID, QString("A"));
                EXPECT_TRUE(f.layer.isExiting("A"));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop so that no clock time, counter or active card carries over from
        // one case to the next.
        LayerFixture f;
        c.run(f);
    }
}

TEST(CardPromotionHostLayer, PromotedIDsAreWrittenOnlyWhenTheyChange)
{
    LayerFixture bound;
    bound.layer.handleHoverChanged(QString("A"), QPointF(1, 1));
    const int writes = bound.layer.promotedIDsWrites;
    // The location changes by 4 points on each axis, but the promoted set is still just A, so the
    // count must not grow.
    bound.layer.handleHoverChanged(QString("A"), QPointF(5, 5));
    EXPECT_EQ(bound.layer.promotedIDsWrites, writes);

    // Without a binding every synchronisation records a write.
    LayerFixture unbound(false);
    unbound.layer.handleHoverChanged(QString("A"), QPointF(1, 1));
    // Moving to B accounts for two of the three writes, because A's exit and B's activation are
    // synchronised separately.
    unbound.layer.handleHoverChanged(QString("B"), QPointF(1, 1));
    EXPECT_EQ(unbound.layer.promotedIDsWrites, 3); // A active; A exiting; B active
}
