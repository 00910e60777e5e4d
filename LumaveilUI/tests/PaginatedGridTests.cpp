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

TEST(CollectionGridLoader, LoadsPastTheEndNotBeforeIt)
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
    loader.scrollCheck(40);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0) << "40 points above the end is within 50 of the start";
    loader.scrollCheck(-60);
    loader.scrollCheck(-200); // a second check of the same pass finds the load running
    EXPECT_EQ(calls, 0) << "checked on a later turn";
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(loader.loading());
    finish = true;
    ASSERT_TRUE(runUntil(clock, [&] { return !loader.loading(); }));
    EXPECT_DOUBLE_EQ(loader.lastLoadOffset(), -60);
    // Within 50 points of the last trigger: nothing; further: the next load.
    loader.scrollCheck(-20);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    loader.scrollCheck(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 2; }, 5000));
    ASSERT_TRUE(runUntil(clock, [&] { return !loader.loading(); }));

    // A measured loading row of 44 points lowers the trigger to 35.2.
    loader.setLoadMoreViewHeight(44);
    loader.scrollCheck(100);
    loader.scrollCheck(35.3);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
    loader.scrollCheck(-40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 3; }, 5000));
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
