/*
 * Loads grids into a Qt Quick window and checks when they fetch pages, when the empty state shows,
 * and how a hovered tile is stacked. The paging tests feed the grid from a source whose fetches
 * finish only as runUntil moves a fake clock, so the state can be examined while a load is still
 * running. The source records the pages it starts to fetch, and comparing that record with the
 * expected order reveals a skipped or repeated page. The hover test needs neither clock nor
 * source.
 */
#include "LumaveilUI/Grid/PaginatedDataSource.h"
#include "LumaveilUI/Grid/PaginatedGridState.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QTest>

using namespace lumaveil;
using namespace std::chrono_literals;
using tovrani::QuickHarness;

namespace {

// `pages` pages of `perPage` items; every fetch waits for 100 ms of fake time.
class SlowPagedSource : public PaginatedDataSource {
public:
    SlowPagedSource(tovrani::Clock& clock, int pages, int perPage) : m_clock(clock), m_pages(pages), m_perPage(perPage) {}
    QList<int> fetched;

protected:
    tovrani::Task<> fetchFirstPage() override
    {
        // A repeated first load starts over at page 0 and so shows as a second 0 in `fetched`.
        m_next = 0;
        co_await fetch();
    }
    tovrani::Task<> fetchNextPage() override { co_await fetch(); }

private:
    tovrani::Task<> fetch()
    {
        // The number is taken and recorded before the wait, so `fetched` lists fetches as they
        // begin, while their items are still to come.
        const int page = m_next++;
        fetched.append(page);
        co_await tovrani::sleep(m_clock, 100ms);
        QVariantList items;
        // With 12 items a page, page 1 gives 12 to 23. A page at or past m_pages stays empty, so a
        // source of 0 pages still completes one fetch that brings nothing.
        for (int i = 0; i < m_perPage && page < m_pages; ++i)
            items.append(page * m_perPage + i);
        appendItems(items);
        setHasMoreData(page + 1 < m_pages);
    }
    tovrani::Clock& m_clock;
    int m_pages;
    int m_perPage;
    int m_next = 0;
};

// Each poll that finds `done` false moves the clock 10 ms, so a fetch of 100 ms needs about ten of
// them; the limit of 5000 ms is real time. `done` can run twice in one poll, before and after the
// step, so a predicate with side effects must bear being repeated.
template <typename F>
bool runUntil(tovrani::FakeClock& clock, F done)
{
    return QTest::qWaitFor(
        [&] {
            if (done())
                return true;
            clock.advance(10ms);
            QCoreApplication::processEvents();
            return done();
        },
        5000);
}

const char* pagedGrid = R"(
import QtQuick
import Lumaveil.UI
PaginatedCollectionGrid {
    width: 600; height: 700
    pageSize: 12
    emptyStateIcon: "heart"
    emptyStateTitle: "No Favorites"
    itemDelegate: Component { Rectangle { color: "gray" } }
}
)";

} // namespace

TEST(PaginatedGridView, EmptyStateOnlyAfterTheFirstLoadAndWithAllThreeTexts)
{
    tovrani::FakeClock clock;
    SlowPagedSource source(clock, 0, 0);
    // Declared after the source and the clock, and so destroyed before them: the source must
    // outlive the grid that was given it, and the clock the source that refers to it.
    QuickHarness harness;
    QObject* root = harness.loadData(
        pagedGrid, {{"dataSource", QVariant::fromValue<QObject*>(&source)}, {"emptyStateMessage", "Favorites appear here."}}, {600, 700});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* state = root->property("gridState").value<PaginatedGridState*>();
    // This is already true while the first fetch still runs, so it alone does not tell that the
    // list is really empty.
    EXPECT_TRUE(state->hasLoadedInitialData());
    EXPECT_TRUE(source.isLoading());
    EXPECT_FALSE(state->showsEmptyState()) << "not while the first page loads";
    EXPECT_EQ(root->property("content").value<QQuickItem*>()->objectName(), "paginatedGrid");

    ASSERT_TRUE(runUntil(clock, [&] { return !source.isLoading(); }));
    EXPECT_TRUE(state->showsEmptyState());
    ASSERT_TRUE(harness.waitForFrame());
    auto* view = harness.find<QQuickItem>("paginatedEmptyStateView");
    ASSERT_TRUE(view);
    EXPECT_GE(view->height(), 700 - 160);
    EXPECT_EQ(harness.find<QQuickItem>("emptyStateTitle")->property("text").toString(), "No Favorites");

    // Without a message: an empty collection instead.
    root->setProperty("emptyStateMessage", "");
    EXPECT_FALSE(state->showsEmptyState());
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_EQ(root->property("content").value<QQuickItem*>()->objectName(), "paginatedGrid");

    // Shown again: the first page is not asked for a second time.
    state->appear();
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(source.fetched, (QList<int>{0}));
}

TEST(PaginatedGridView, FetchesEachPageOnceWhileScrollingToTheEnd)
{
    tovrani::FakeClock clock;
    SlowPagedSource source(clock, 4, 12);
    QuickHarness harness;
    QObject* root = harness.loadData(pagedGrid, {{"dataSource", QVariant::fromValue<QObject*>(&source)}}, {600, 700});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    ASSERT_TRUE(runUntil(clock, [&] { return source.count() >= 12 && !source.isLoading(); }));
    auto* grid = root->property("content").value<QQuickItem*>();
    ASSERT_TRUE(grid);
    // Scroll on towards the end, 30 points a step, until everything is there.
    ASSERT_TRUE(runUntil(clock, [&] {
        const double end = grid->property("contentHeight").toDouble() - grid->height();
        // The end is worked out anew in every call because the content grows with each page; the
        // clamp keeps the view from being pushed past it.
        grid->setProperty("contentY", std::min(end, grid->property("contentY").toDouble() + 30));
        return source.count() == 48 && !source.isLoading();
    }));
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(source.fetched, (QList<int>{0, 1, 2, 3}));
    EXPECT_FALSE(source.hasMoreData());
    EXPECT_FALSE(root->property("gridState").value<PaginatedGridState*>()->showsEmptyState());
}

TEST(PaginatedGridView, ScrollingStraightToTheBottomAfterEveryPageLoadsTheNext)
{
    tovrani::FakeClock clock;
    SlowPagedSource source(clock, 5, 12);
    QuickHarness harness;
    QObject* root = harness.loadData(pagedGrid, {{"dataSource", QVariant::fromValue<QObject*>(&source)}}, {600, 700});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    ASSERT_TRUE(runUntil(clock, [&] { return source.count() >= 12 && !source.isLoading(); }));
    auto* grid = root->property("content").value<QQuickItem*>();
    ASSERT_TRUE(grid);
    // Each time in one jump to the very end, where the last load fired from the same distance.
    for (int count = 24; count <= 60; count += 12) {
        grid->setProperty("contentY", grid->property("contentHeight").toDouble() - grid->height());
        // The next jump has to wait for the page, as only its items move the end further down: 24,
        // 36, 48, then 60.
        ASSERT_TRUE(runUntil(clock, [&] { return source.count() == count && !source.isLoading(); })) << count;
    }
    EXPECT_EQ(source.fetched, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(source.hasMoreData());
}

TEST(CollectionGridHover, TheTileUnderThePointerLiesAboveItsNeighbours)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
CollectionGrid {
    width: 600; height: 400
    layout: 1
    items: Array.from({length: 12}, (_, i) => i)
    itemDelegate: Component { Rectangle { objectName: "tile" + parent.modelIndex; color: "gray" } }
}
)",
        {}, {600, 400});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    ASSERT_TRUE(harness.waitForFrame());
    auto* tile = harness.find<QQuickItem>("tile1");
    ASSERT_TRUE(tile);
    // The stacking order is read from the tile's parent, since z ranks an item only among its
    // siblings and the tile is alone with its own slot.
    QQuickItem* slot = tile->parentItem();
    const QPointF centre = slot->mapToScene(QPointF(slot->width() / 2, slot->height() / 2));
    QTest::mouseMove(harness.window(), centre.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot->z() == 10; }, 3000));
    EXPECT_EQ(harness.find<QQuickItem>("tile0")->parentItem()->z(), 0);
    // One slot width to the right of the centre is outside this slot, so it must drop back to 0.
    QTest::mouseMove(harness.window(), (centre + QPointF(slot->width(), 0)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot->z() == 0; }, 3000));
}
