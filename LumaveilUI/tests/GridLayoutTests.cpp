/*
 * Checks layout arithmetic, a grid model's refresh and column reports, a timed status overlay and
 * the scroll state behind a navigation title. The layout tests pass plain numbers to free
 * functions and compare the returned frames. The model tests drive an object through its methods
 * and watch its signals with QSignalSpy, running the event loop by hand where a report is queued.
 * The overlay takes a FakeClock stepped with advance(), so dismissal times are tested without
 * waiting.
 */
#include "LumaveilUI/Grid/FlowLayout.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "LumaveilUI/Grid/UnifiedGridModel.h"
#include "LumaveilUI/Grid/UnifiedLayout.h"
#include "LumaveilUI/Navigation/NavigationScrollState.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace lumaveil;

namespace {

void expectFrame(const QRectF& f, double x, double y, double w, double h)
{
    EXPECT_NEAR(f.x(), x, 1e-9);
    EXPECT_NEAR(f.y(), y, 1e-9);
    EXPECT_NEAR(f.width(), w, 1e-9);
    EXPECT_NEAR(f.height(), h, 1e-9);
}

} // namespace

TEST(UnifiedLayout, GridPlacesByIndexWithinTheInsets)
{
    // The side insets are 14 each and leave 572. Three columns of at least 180 with two gaps need
    // 560, a fourth would need 750. The tile width is then (572 - 20) / 3 = 184, and the base
    // height is 0.625 of it.
    const UnifiedColumns c = unifiedColumns(600, 180, 10);
    EXPECT_EQ(c.count, 3);
    EXPECT_DOUBLE_EQ(c.tileWidth, 184);
    EXPECT_DOUBLE_EQ(c.baseHeight, 115);
    const auto frames = unifiedItemFrames(5, CollectionGridLayout::grid, 600, 180, 10);
    ASSERT_EQ(frames.size(), 5);
    // Index 4 is row 1, column 1: x = 14 + 184 + 10 and y = 115 + 10. The content height ends with
    // the last tile, 125 + 115, without a trailing gap.
    expectFrame(frames[4], 208, 125, 184, 115);
    EXPECT_DOUBLE_EQ(unifiedContentHeight(frames), 240);
}

TEST(UnifiedLayout, MasonryAlternatesTheTallTileBetweenColumns)
{
    // A tall tile is 1.5 × 115 plus half the gap, 177.5, so two tall tiles with one gap are as
    // high as three base tiles with two gaps: 365.
    const auto f = unifiedItemFrames(7, CollectionGridLayout::masonry, 600, 180, 10);
    ASSERT_EQ(f.size(), 7);
    // column 0: items 0, 3, 6
    expectFrame(f[0], 14, 0, 184, 177.5);
    expectFrame(f[3], 14, 187.5, 184, 115);
    expectFrame(f[6], 14, 312.5, 184, 115);
    // column 1: items 1, 4 (tall last)
    expectFrame(f[1], 208, 0, 184, 115);
    expectFrame(f[4], 208, 125, 184, 177.5);
    // column 2: items 2, 5 (tall first)
    expectFrame(f[2], 402, 0, 184, 177.5);
    expectFrame(f[5], 402, 187.5, 184, 115);
    // A single item in an odd column is tall.
    const auto two = unifiedItemFrames(2, CollectionGridLayout::masonry, 600, 180, 10);
    // Item 1 is both first and last in column 1, so the tall tile of that column falls on it.
    EXPECT_DOUBLE_EQ(two[1].height(), 177.5);
}

TEST(UnifiedLayout, NarrowEmptyAndUnboundedWidths)
{
    // The insets take 28 of a width of 20, so the tile width is held at 0 instead of going
    // negative. Rows still advance by the gap of 10, and a tall masonry tile keeps its half gap of
    // 5.
    const auto grid = unifiedItemFrames(2, CollectionGridLayout::grid, 20, 180, 10);
    expectFrame(grid[0], 14, 0, 0, 0);
    expectFrame(grid[1], 14, 10, 0, 0);
    EXPECT_DOUBLE_EQ(unifiedContentHeight(grid), 10);
    EXPECT_DOUBLE_EQ(unifiedItemFrames(1, CollectionGridLayout::masonry, 20, 180, 10)[0].height(), 5);
    EXPECT_TRUE(unifiedItemFrames(0, CollectionGridLayout::grid, 600, 180, 10).isEmpty());
    EXPECT_DOUBLE_EQ(unifiedContentHeight({}), 0);
    // A non-finite column estimate counts as one column.
    EXPECT_EQ(unifiedColumns(std::numeric_limits<double>::infinity(), 180, 10).count, 1);
    EXPECT_EQ(unifiedColumns(600, 0, 0).count, 1);
}

TEST(UnifiedLayout, ChunksAreWholeRowsOfTheFullWidth)
{
    // 580 wide: the chunks see 3 columns while the frames use 2.
    EXPECT_EQ(unifiedColumns(580, 180, 10).count, 2);
    // Chunks count columns without the insets: (580 + 10) / 190 gives 3. The wanted 20 goes down
    // to six whole rows, 18, while a wanted 2 goes up to one whole row.
    EXPECT_EQ(unifiedChunkSize(580, 180, 10, 20), 18);
    EXPECT_EQ(unifiedChunkSize(580, 180, 10, 2), 3);
    EXPECT_EQ(unifiedChunkSize(600, 180, 10, 20), 18);
}

TEST(FlowLayout, BreaksRowsAndAligns)
{
    const QList<QSizeF> sizes{{40, 20}, {40, 30}, {40, 10}};
    // Two items and a gap take 88 of the 100; the third would need 136 and starts a new row. A row
    // is as high as its tallest item, and the reported width is the proposal, not the widest row.
    const FlowMeasure m = flowRows(sizes, 100.0, 8);
    ASSERT_EQ(m.rows.size(), 2);
    EXPECT_EQ(m.rows[0].indices, (QList<int>{0, 1}));
    EXPECT_DOUBLE_EQ(m.rows[0].width, 88);
    EXPECT_DOUBLE_EQ(m.rows[1].width, 40);
    EXPECT_EQ(m.size, QSizeF(100, 30 + 8 + 10));
    // Exactly fitting joins the row; an unlimited width is one row, reported at its own width.
    EXPECT_EQ(flowRows(sizes, 96.0, 8).rows.size(), 2);
    EXPECT_EQ(flowRows({{40, 10}, {52, 10}}, 100.0, 8).rows.size(), 1);
    const FlowMeasure open = flowRows(sizes, std::nullopt, 8);
    EXPECT_EQ(open.rows.size(), 1);
    EXPECT_DOUBLE_EQ(open.size.width(), 136);
    EXPECT_EQ(flowRows(sizes, std::numeric_limits<double>::quiet_NaN(), 8).rows.size(), 1);
    // Empty, and a subview wider than the proposal.
    EXPECT_EQ(flowRows({}, std::nullopt, 8).size, QSizeF(0, 0));
    EXPECT_EQ(flowRows({}, 120.0, 8).size, QSizeF(120, 0));
    const FlowMeasure wide = flowRows({{150, 10}, {10, 10}}, 100.0, 8);
    EXPECT_EQ(wide.rows.size(), 2);
    EXPECT_DOUBLE_EQ(wide.size.width(), 100);

    const QRectF bounds(10, 5, 100, 100);
    const auto leading = flowPlacement(sizes, bounds, 8, FlowLayoutAlignment::leading);
    EXPECT_EQ(leading[1], QPointF(58, 5));
    EXPECT_EQ(leading[2], QPointF(10, 5 + 30 + 8));
    const auto center = flowPlacement(sizes, bounds, 8, FlowLayoutAlignment::center);
    // Centring is done per row: the row of 88 leaves 12 and shifts by 6, the row of 40 shifts by
    // 30. Vertically an item stays at the top of its row, so item 0, 20 high in a row of 30, keeps
    // y = 5.
    EXPECT_EQ(center[0], QPointF(16, 5));
    EXPECT_EQ(center[2], QPointF(40, 43));
    const auto trailing = flowPlacement({{150, 10}}, bounds, 8, FlowLayoutAlignment::trailing);
    // Trailing keeps the right edge at 110 and lets the item start at 110 - 150 = -40. Centred, it
    // is held at the leading edge instead of moving to -15.
    EXPECT_EQ(trailing[0], QPointF(-40, 5));
    EXPECT_EQ(flowPlacement({{150, 10}}, bounds, 8, FlowLayoutAlignment::center)[0], QPointF(10, 5));
}

TEST(UnifiedGridModel, ReportsEachColumnCountOnceOnALaterTurn)
{
    EXPECT_EQ(unifiedGridColumnCount(0), 1);
    EXPECT_EQ(unifiedGridColumnCount(289), 1);
    EXPECT_EQ(unifiedGridColumnCount(290), 2);
    EXPECT_EQ(unifiedGridColumnCount(440), 3);

    UnifiedGridModel model;
    QSignalSpy spy(&model, &UnifiedGridModel::columnCountChanged);
    for (double width : {0.0, 0.0, 289.0, 290.0, 290.0, 440.0, 440.0}) {
        // The count must stay the same across both calls, since a signal sent during layout could
        // change the layout being measured. The queued report arrives in processEvents().
        const auto before = spy.count();
        model.measureWidth(width);
        model.measureWidth(width); // several layout passes of one width
        EXPECT_EQ(spy.count(), before) << "told inside the layout pass";
        QCoreApplication::processEvents();
    }
    QList<int> told;
    for (const auto& args : spy)
        told.append(args.at(0).toInt());
    // The first count is reported even though it is 1; 289 and the repeated widths give a known
    // count and stay silent.
    EXPECT_EQ(told, (QList<int>{1, 2, 3}));
}

TEST(UnifiedGridModel, EmptyStateOnlyAfterTheFirstLoad)
{
    UnifiedGridModel model;
    model.setHasRefresh(true);
    EXPECT_FALSE(model.showsEmptyState());
    QSignalSpy requested(&model, &UnifiedGridModel::refreshRequested);
    QSignalSpy cancelled(&model, &UnifiedGridModel::refreshCancelled);
    model.appear();
    EXPECT_EQ(requested.count(), 1);
    EXPECT_FALSE(model.showsEmptyState());
    model.refreshFinished();
    EXPECT_TRUE(model.showsEmptyState());
    model.appear();
    EXPECT_EQ(requested.count(), 1) << "a later appearance reloads";
    // The second refresh() replaces the one still running, which makes one cancellation, and a
    // single refreshFinished() then ends the loading.
    model.refresh();
    model.refresh();
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_FALSE(model.showsEmptyState());
    model.refreshFinished();
    EXPECT_TRUE(model.showsEmptyState());

    UnifiedGridModel without;
    without.appear();
    EXPECT_FALSE(without.hasAppeared());
    EXPECT_FALSE(without.showsEmptyState());
}

TEST(StatusOverlay, PercentLabelAndClamping)
{
    tovrani::FakeClock clock;
    StatusOverlay overlay(clock);
    struct Case {
        float in;
        int percent;
        double progress;
    };
    // The percent is cut, not rounded, so 0.999 gives 99. Values outside 0 to 1 are clamped and
    // NaN counts as 0.
    for (const Case& c : {Case{1.7f, 100, 1.0}, Case{-0.2f, 0, 0.0}, Case{std::nanf(""), 0, 0.0}, Case{0.999f, 99, 0.999}}) {
        overlay.show("gearshape", c.in, "Exporting", StatusStyle::info, false);
        EXPECT_EQ(overlay.percent(), c.percent) << c.in;
        EXPECT_NEAR(overlay.progressValue(), c.progress, 1e-6);
    }
}

TEST(StatusOverlay, DismissalFollowsTheLatestShow)
{
    tovrani::FakeClock clock;
    StatusOverlay overlay(clock);
    overlay.show("checkmark.circle.fill", std::nullopt, "Done", StatusStyle::success, true);
    clock.advance(std::chrono::milliseconds(2000));
    // This show restarts the 2500 ms wait at 2000 ms, so the overlay stays past 2500 ms and goes
    // at 4500 ms.
    overlay.show("checkmark.circle.fill", std::nullopt, "Done again", StatusStyle::success, true);
    clock.advance(std::chrono::milliseconds(2000));
    EXPECT_TRUE(overlay.isShown()) << "dismissed 2.5 s after the first show";
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(overlay.isShown());

    overlay.show("gearshape", 0.0f, {}, StatusStyle::info, true);
    clock.advance(std::chrono::milliseconds(1000));
    // With false as its last argument, a show also cancels the dismissal still pending from the
    // show before it.
    overlay.show("gearshape", 0.5f, {}, StatusStyle::info, false);
    clock.advance(std::chrono::milliseconds(5000));
    EXPECT_TRUE(overlay.isShown());
    overlay.dismiss();
    overlay.updateProgress(0.5f);
    EXPECT_FALSE(overlay.isShown());
}

TEST(NavigationScrollState, TitleThresholdAndScrollLock)
{
    NavigationScrollState state;
    state.setTitle("Library");
    QSignalSpy offsets(&state, &NavigationScrollState::scrollOffsetChange);
    state.observeOffset(46);
    EXPECT_FALSE(state.showTitle());
    EXPECT_EQ(state.navigationTitle(), QString());
    state.observeOffset(46.01);
    EXPECT_TRUE(state.showTitle());
    EXPECT_EQ(state.navigationTitle(), "Library");
    state.observeOffset(300);
    state.setScrollLocked(true);
    // While locked, the return value is the offset to scroll back to, here the 300 held since the
    // lock. An invalid QVariant means that no correction is needed.
    EXPECT_EQ(state.observeOffset(350), QVariant(300.0));
    EXPECT_FALSE(state.observeOffset(300.4).isValid()) << "a drift within half a point needs no correction";
    EXPECT_DOUBLE_EQ(offsets.last().at(0).toDouble(), 300);
    EXPECT_DOUBLE_EQ(state.latestOffset(), 300);
    state.setScrollLocked(false);
    state.observeOffset(20);
    EXPECT_DOUBLE_EQ(state.latestOffset(), 20);
    EXPECT_FALSE(state.showTitle());
    EXPECT_DOUBLE_EQ(offsets.last().at(0).toDouble(), 20);

    NavigationScrollState created;
    created.setScrollLocked(true); // a lock from the first value holds the latest offset, 0
    EXPECT_EQ(created.observeOffset(80), QVariant(0.0));

    // The two arguments are added: 20.5 + (-20) = 0.5 still counts as the top.
    EXPECT_TRUE(titlebarAtTop(0.5, 0));
    EXPECT_FALSE(titlebarAtTop(0.6, 0));
    EXPECT_TRUE(titlebarAtTop(20.5, -20));
}
