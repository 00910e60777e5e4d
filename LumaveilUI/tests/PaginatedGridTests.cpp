#include "LumaveilUI/Grid/CollectionGridLoader.h"
#include "LumaveilUI/Grid/PaginatedDataSource.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

using namespace lumaveil;
using namespace std::chrono_literals;

namespace {

// Three pages of two items; every fetch takes 100 ms of fake time.
class FakePagedSource : public PaginatedDataSource {
public:
    explicit FakePagedSource(tovrani::Clock& clock) : m_clock(clock) {}
    QList<int> fetched;

protected:
    tovrani::Task<> fetchFirstPage() override
    {
        m_next = 0;
        co_await fetch();
    }
    tovrani::Task<> fetchNextPage() override { co_await fetch(); }
    void resetPaging() override { m_next = 0; }

private:
    tovrani::Task<> fetch()
    {
        const int page = m_next++;
        fetched.append(page);
        co_await tovrani::sleep(m_clock, 100ms);
        appendItems({page * 2, page * 2 + 1});
        setHasMoreData(page < 2);
    }
    tovrani::Clock& m_clock;
    int m_next = 0;
};

// Advances fake time until `done` holds; false when it never does.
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

} // namespace

TEST(PaginatedDataSource, EarlyAndConcurrentLoadsFetchEachPageOnceInOrder)
{
    tovrani::FakeClock clock;
    FakePagedSource source(clock);
    // The grid's appearance asks for more before the initial load starts.
    source.startLoadMore();
    EXPECT_TRUE(source.fetched.isEmpty());
    source.startInitialLoad();
    source.startLoadMore();
    source.startInitialLoad();
    ASSERT_TRUE(runUntil(clock, [&] { return source.count() == 4 && !source.isLoading(); }));
    clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(source.fetched, (QList<int>{0, 1}));

    // One during another joins it.
    source.startLoadMore();
    source.startLoadMore();
    ASSERT_TRUE(runUntil(clock, [&] { return source.count() == 6 && !source.isLoading(); }));
    EXPECT_EQ(source.fetched, (QList<int>{0, 1, 2}));
    EXPECT_FALSE(source.hasMoreData());
    source.startLoadMore();
    QCoreApplication::processEvents();
    EXPECT_EQ(source.fetched.size(), 3) << "no fetch without more data";

    source.startRefresh();
    ASSERT_TRUE(runUntil(clock, [&] { return source.count() == 2 && !source.isLoading(); }));
    EXPECT_EQ(source.fetched, (QList<int>{0, 1, 2, 0}));
    EXPECT_TRUE(source.hasMoreData());
}

TEST(CollectionGridLoader, LoadsNearTheEndOnceAtATimeAndAgainAtTheSameDistanceAfterItemsCame)
{
    int calls = 0;
    tovrani::FakeClock clock;
    CollectionGridLoader loader;
    bool finish = false;
    loader.setOnLoadMore([&]() -> tovrani::Task<> {
        ++calls;
        while (!finish)
            co_await tovrani::sleep(clock, 10ms);
    });
    const auto load = [&](double remaining, int itemCount) {
        const int before = calls;
        loader.scrollCheck(remaining, itemCount);
        EXPECT_EQ(calls, before) << "checked on a later turn";
        if (!QTest::qWaitFor([&] { return calls > before; }, 5000))
            return false;
        return runUntil(clock, [&] { return !loader.loading(); });
    };
    loader.scrollCheck(49, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0) << "49 points below the visible bottom is beyond 0.8 x 60";
    loader.scrollCheck(40, 20);
    loader.scrollCheck(-50, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0) << "the first load waits until the view is more than 50 points past the last chunk";
    loader.scrollCheck(-60, 20);
    loader.scrollCheck(-200, 20); // a second check of the same pass finds the load running
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(loader.loading());
    finish = true;
    ASSERT_TRUE(runUntil(clock, [&] { return !loader.loading(); }));
    EXPECT_DOUBLE_EQ(loader.lastLoadOffset(), -60);

    // Scrolled straight to the bottom again after the page came: the same distance loads again.
    ASSERT_TRUE(load(-60, 40));
    EXPECT_EQ(calls, 2);
    // The last load brought nothing (a failed page): not again until the view moved more than 50 points.
    loader.scrollCheck(-60, 40);
    loader.scrollCheck(-20, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(load(-120, 40));
    EXPECT_EQ(calls, 3);
    // Fewer items than at the last load: a new list (a reload), paged from the same distance.
    ASSERT_TRUE(load(-120, 12));
    EXPECT_EQ(calls, 4);
    // Without a count every load counts as one that brought items.
    ASSERT_TRUE(load(-120, -1));
    ASSERT_TRUE(load(-120, -1));
    EXPECT_EQ(calls, 6);

    // A measured loading row of 44 points lowers the trigger to 35.2.
    loader.setLoadMoreViewHeight(44);
    loader.scrollCheck(100, 80);
    loader.scrollCheck(35.3, 80);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 6);
    ASSERT_TRUE(load(35.2, 80));
    EXPECT_EQ(calls, 7);
}

TEST(CollectionGridLoader, AnEmptyGridLoadsOnAppearanceOnly)
{
    tovrani::FakeClock clock;
    FakePagedSource source(clock);
    source.startInitialLoad();
    CollectionGridLoader loader;
    loader.setDataSource(&source);
    loader.appear(3);
    EXPECT_FALSE(loader.loading());
    loader.appear(0);
    EXPECT_TRUE(loader.loading());
    ASSERT_TRUE(runUntil(clock, [&] { return !loader.loading() && !source.isLoading(); }));
    EXPECT_EQ(source.fetched, (QList<int>{0, 1}));

    CollectionGridLoader none;
    none.appear(0);
    none.scrollCheck(-500);
    QCoreApplication::processEvents();
    EXPECT_FALSE(none.loading());
}
