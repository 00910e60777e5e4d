/*
 * Checks the counters and log lines kept about card promotion. While diagnostics are on, a
 * recorded event raises counters and starts a one-second timer if none is running; the timer
 * writes a single summary line and sets the counters back to zero. Violations are written at once,
 * without waiting for the summary. Methods ending in Locked expect the caller to hold the object's
 * lock, so the tests take it around those calls.
 */
#include "LumaveilUI/Cards/CardPromotionDiagnostics.h"

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace std::chrono_literals;
using tovrani::FakeClock;

namespace {

struct DiagnosticsFixture {
    // The diagnostics are declared last because they use the clock and their output goes to lines;
    // both have to exist before them and outlive them.
    explicit DiagnosticsFixture(bool enabled) : diagnostics(enabled, clock, [this](const QString& line) { lines.append(line); }) {}
    FakeClock clock;
    QStringList lines;
    CardPromotionDiagnostics diagnostics;
};

} // namespace

TEST(CardPromotionDiagnostics, OffWritesAndSchedulesNothing)
{
    DiagnosticsFixture f(false);
    // Scrolling and tracking together would be a violation with diagnostics on, so this also shows
    // that violations are not written when they are off.
    f.diagnostics.recordHostPass("Grid", true, true, true);
    f.diagnostics.recordStateWrite("Grid", "active", true);
    f.clock.advance(5000ms);
    EXPECT_TRUE(f.lines.isEmpty());
    EXPECT_EQ(f.clock.pendingCount(), 0u);
    EXPECT_EQ(f.diagnostics.counters().hostPasses, 0);
}

TEST(CardPromotionDiagnostics, TenHostPassesGiveOneSummaryOneSecondAfterTheFirst)
{
    DiagnosticsFixture f(true);
    // Ten passes 90 ms apart take 900 ms, and 99 more make 999. Later passes do not push the timer
    // back: the summary is due one second after the first.
    for (int i = 0; i < 10; ++i) {
        f.diagnostics.recordHostPass("Grid", false, true, false);
        f.clock.advance(90ms);
    }
    f.clock.advance(99ms); // 999 ms after the first
    EXPECT_TRUE(f.lines.isEmpty());
    f.clock.advance(1ms);
    ASSERT_EQ(f.lines.size(), 1);
    EXPECT_EQ(f.lines[0].toStdString(),
        "[CardPromotionDiagnostics] summary: hostPasses=10 scrollingHostPasses=0 trackingHostPasses=10 scrollingTrackingHostPasses=0 "
        "hostResolutionSamples=0 sourceUpdates=0 publishedSnapshots=0 skippedPublishes=0 trackingViewUpdates=0 "
        "framePreferenceReductions=0 framePreferenceEntries=0 framePreferenceMaxTotal=0 scrollingFramePreferenceReductions=0 "
        "scrollingFramePreferenceEntries=0 payloadPreferenceReductions=0 payloadPreferenceEntries=0 payloadPreferenceMaxTotal=0 "
        "scrollingPayloadPreferenceReductions=0 scrollingPayloadPreferenceEntries=0 stateWrites=0 scrollExits=0 "
        "suppressedTrackingCallbacks=0 violations=0");
    EXPECT_EQ(f.diagnostics.counters().hostPasses, 0);
    EXPECT_EQ(f.diagnostics.counters().trackingHostPasses, 0);
    // No new event was recorded after the summary, so no second one follows.
    f.clock.advance(5000ms);
    EXPECT_EQ(f.lines.size(), 1);
}

TEST(CardPromotionDiagnostics, ViolationsWhileScrolling)
{
    DiagnosticsFixture f(true);
    // The three flags are scrolling, tracking and active. One pass with scrolling and tracking
    // both on raises four pass counters and the violation count. The clock is not advanced in this
    // test, so the lines are violations and no summary mixes in.
    f.diagnostics.recordHostPass("Grid", true, true, true);
    ASSERT_EQ(f.lines.size(), 1);
    EXPECT_EQ(f.lines[0], "[CardPromotionDiagnostics] Grid VIOLATION: tracking enabled while scrolling active=true");
    const auto counters = f.diagnostics.counters();
    EXPECT_EQ(counters.hostPasses, 1);
    EXPECT_EQ(counters.scrollingHostPasses, 1);
    EXPECT_EQ(counters.trackingHostPasses, 1);
    EXPECT_EQ(counters.scrollingTrackingHostPasses, 1);
    EXPECT_EQ(counters.violations, 1);

    // Both writes raise stateWrites, but writing promotedIDs is allowed while scrolling and
    // writing the location is not. Together with the host pass that makes two violations.
    f.diagnostics.recordStateWrite("Grid", "promotedIDs", true); // counted, no violation
    f.diagnostics.recordStateWrite("Grid", "location", true);
    ASSERT_EQ(f.lines.size(), 2);
    EXPECT_EQ(f.lines[1], "[CardPromotionDiagnostics] Grid VIOLATION: location state write while scrolling");
    EXPECT_EQ(f.diagnostics.counters().stateWrites, 2);
    EXPECT_EQ(f.diagnostics.counters().violations, 2);
}

TEST(CardPromotionDiagnostics, DetailLinesNeedANewSignatureAndTheirInterval)
{
    DiagnosticsFixture f(true);
    std::lock_guard guard(f.diagnostics.lock());
    EXPECT_TRUE(f.diagnostics.shouldLogDetailLocked("publish:Grid", "a", 0.15));
    f.clock.advance(1000ms);
    EXPECT_FALSE(f.diagnostics.shouldLogDetailLocked("publish:Grid", "a", 0.15)); // same signature, however late
    EXPECT_TRUE(f.diagnostics.shouldLogDetailLocked("publish:Grid", "b", 0.15));
    f.clock.advance(100ms);
    // The refused "c" must not be remembered, neither its signature nor its time. The next try
    // comes 160 ms after "b" was logged, past the 150 ms interval, and succeeds; measured from the
    // refused try it would be only 60 ms.
    EXPECT_FALSE(f.diagnostics.shouldLogDetailLocked("publish:Grid", "c", 0.15)); // too early: dropped
    f.clock.advance(60ms);
    EXPECT_TRUE(f.diagnostics.shouldLogDetailLocked("publish:Grid", "c", 0.15));
    // A cancel-exit line is written once per context and card.
    EXPECT_EQ(f.diagnostics.recordCancelExitLocked("Grid", "A"), QString("Grid cancelExit id=A"));
    EXPECT_FALSE(f.diagnostics.recordCancelExitLocked("Grid", "A").has_value());
}

TEST(CardPromotionDiagnostics, ACancelExitAloneWritesNoSummaryAndUnknownReductionsCountNothing)
{
    DiagnosticsFixture f(true);
    {
        std::lock_guard guard(f.diagnostics.lock());
        f.diagnostics.recordCancelExitLocked("Grid", "A");
        f.diagnostics.recordPreferenceReductionLocked("other", 3, 3, true);
    }
    // A timer was started, but a cancelled exit raises no counter and the kind "other" is unknown,
    // so the summary finds nothing to report and writes no line.
    EXPECT_EQ(f.clock.pendingCount(), 1u);
    f.clock.advance(1000ms);
    EXPECT_TRUE(f.lines.isEmpty());

    {
        std::lock_guard guard(f.diagnostics.lock());
        // The numbers are the entries of this reduction and the total. Entries add up, 1 + 2 = 3,
        // while of the totals 4 and 2 the larger is kept. The last argument marks scrolling, so
        // the scrolling counters see just the second call, with its 2 entries.
        f.diagnostics.recordPreferenceReductionLocked("payload", 1, 4, false);
        f.diagnostics.recordPreferenceReductionLocked("payload", 2, 2, true);
    }
    const auto counters = f.diagnostics.counters();
    EXPECT_EQ(counters.payloadPreferenceReductions, 2);
    EXPECT_EQ(counters.payloadPreferenceEntries, 3);
    EXPECT_EQ(counters.payloadPreferenceMaxTotal, 4);
    EXPECT_EQ(counters.scrollingPayloadPreferenceReductions, 1);
    EXPECT_EQ(counters.scrollingPayloadPreferenceEntries, 2);
}
