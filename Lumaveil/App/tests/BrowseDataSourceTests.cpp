// The Browse data source over a scripted page loader, trending order and record batches.
#include "Lumaveil/App/Browse/BrowseDataSource.h"
#include "Lumaveil/App/tests/AppTestSupport.h"
#include "Lumaveil/App/tests/BrowseTestSupport.h"
#include "LumaveilKit/Catalog/DemoCatalog.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Platform/Cloud/CloudError.h"

#include "TovraniFoundation/Concurrency/Clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace lumaveil;
using namespace lumaveil::browsetest;
using namespace std::chrono_literals;

namespace {

// Record names count up from zero, so records("a", 3) gives a0, a1 and a2. Tests tell pages apart
// by the prefix alone.
std::vector<LumaveilRecord> records(const QString& prefix, int count, QStringList keywords = {})
{
    std::vector<LumaveilRecord> list;
    for (int i = 0; i < count; ++i)
        list.push_back(named(prefix + QString::number(i), prefix + QString::number(i), keywords));
    return list;
}

// Keeps the list order, so comparing the result with an expected list checks which records are
// there and how they are ordered.
QStringList names(const std::vector<LumaveilRecord>& list)
{
    QStringList result;
    for (const auto& record : list)
        result << record.recordID().recordName;
    return result;
}

// Pages handed out in order; each fetch waits for the fake clock when `holds` is set.
struct ScriptedCatalog {
    tovrani::FakeClock clock;
    // Read on each page fetch, not when the services are built, so a test can load a first page
    // freely and set this afterwards to hold the next one.
    bool holds = false;
    // Every page fetch is noted here before it waits, so a fetch that is still held already
    // counts.
    std::vector<BrowsePageRequest> requests;
    // Holds functions instead of finished pages, so that a scripted failure can throw when its
    // turn comes.
    std::deque<std::function<LumaveilPage(const BrowsePageRequest&)>> pages;
    std::vector<std::pair<std::optional<QString>, std::optional<QString>>> trendingCalls;
    QStringList trendingOrder;
    // One entry per call of the records loader, which lets tests check how the trending order was
    // cut up.
    std::vector<QStringList> batches;
    std::map<QString, LumaveilRecord> server;
    // Looked up before `server`, so a name present in both gives the error.
    std::map<QString, std::exception_ptr> recordErrors;
    std::vector<std::pair<LumaveilEvent, LumaveilEventProperties>> events;
    TestSettings settings;
    int cursorCounter = 0;

    // A page of `list`, with a cursor unless it is the last.
    void addPage(std::vector<LumaveilRecord> list, bool more)
    {
        pages.push_back([this, list, more](const BrowsePageRequest&) {
            LumaveilPage page;
            page.records = list;
            // Every scripted cursor carries the same bytes. A test can see whether a request has a
            // cursor, but not which page the cursor came from.
            if (more)
                page.cursor = LumaveilPaginationCursor{platform::QueryCursor(nullptr, std::nullopt, QByteArray("next"))};
            return page;
        });
    }
    void addFailure(std::exception_ptr error)
    {
        // The error is thrown when the page is fetched, not when it is scripted. By then the
        // request has been noted and the entry removed, so a retry gets the entry after it.
        pages.push_back([error](const BrowsePageRequest&) -> LumaveilPage { std::rethrow_exception(error); });
    }

    // The loaders keep a pointer to this catalog and the settings are passed by address, so the
    // catalog must outlive each source built from it. The tests declare the catalog first, so it
    // is destroyed last.
    BrowseDataSource::Services services()
    {
        BrowseDataSource::Services s;
        // This is a coroutine with captures: after the wait it still reaches the catalog through
        // its closure, so the closure has to stay alive until the load has ended.
        s.pageLoader = [this](BrowsePageRequest request) -> tovrani::Task<LumaveilPage> {
            // Must come before the wait. The reload test counts two requests while both loads are
            // still held.
            requests.push_back(request);
            if (holds)
                co_await tovrani::sleep(clock, 10ms);
            // Running out of script is no failure. The fetch gives a page without records, which
            // lets tests that only look at the requests skip scripting pages.
            if (pages.empty())
                co_return LumaveilPage{};
            // The page is taken after the wait, so overlapping held loads receive pages in the
            // order they resume. The entry is copied out because pop_front destroys the one in the
            // queue.
            auto next = pages.front();
            pages.pop_front();
            co_return next(request);
        };
        // Neither this loader nor the records loader looks at `holds`; only page fetches can be
        // held.
        s.trendingLoader = [this](std::optional<QString> current, std::optional<QString> previous) -> tovrani::Task<QStringList> {
            trendingCalls.emplace_back(current, previous);
            QStringList order = trendingOrder; // co_return of a member would move from it
            co_return order;
        };
        s.recordsLoader = [this](std::vector<platform::RecordID> ids) -> tovrani::Task<std::map<platform::RecordID, platform::RecordResult>> {
            QStringList batch;
            std::map<platform::RecordID, platform::RecordResult> results;
            for (const auto& id : ids) {
                batch << id.recordName;
                // Each id gets exactly one outcome: a scripted error, the stored record, or
                // unknownItem when the server has no such name. The data source treats the last as
                // a deleted record, not as a failed load.
                if (auto error = recordErrors.find(id.recordName); error != recordErrors.end())
                    results[id].error = error->second;
                else if (auto it = server.find(id.recordName); it != server.end())
                    results[id].record = it->second.record();
                else
                    results[id].error = std::make_exception_ptr(platform::CloudError(platform::CloudError::Code::unknownItem));
            }
            // The batch keeps the order in which the ids were asked for, while the result map is
            // sorted by id.
            batches.push_back(batch);
            co_return results;
        };
        s.settings = &settings.settings;
        s.track = [this](LumaveilEvent event, LumaveilEventProperties properties) { events.emplace_back(event, properties); };
        return s;
    }

    std::unique_ptr<BrowseDataSource> make(std::optional<QString> query = {}, BrowseFilters filters = {},
        BrowseSortOption sort = BrowseSortOption::mostRecent, QStringList baseKeywords = {})
    {
        return std::make_unique<BrowseDataSource>(query, baseKeywords, filters, sort, services());
    }
};

// Runs the event queue several times, because handling one event can post another. It does not
// move the fake clock, so a held load needs clock.advance first.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(BrowseDataSourceTest, RequestsCarryTheFiltersSortAndPageSize)
{
    ScriptedCatalog catalog;
    catalog.addPage(records("a", 3), false);
    // This second page is there to be left alone: if loadInitial or loadMore fetched again by
    // mistake, b0 would arrive and the request count would rise.
    catalog.addPage(records("b", 1), false);
    auto source = catalog.make();
    tovrani::waitFor(source->loadInitial());
    ASSERT_EQ(catalog.requests.size(), 1u);
    const BrowsePageRequest& plain = catalog.requests[0];
    EXPECT_EQ(plain.limit, 60);
    // Each of these is an optional, and one holding an empty list would still count as true here.
    // The check therefore tells an absent filter from an empty one.
    EXPECT_FALSE(plain.keywordPrefixes || plain.categories || plain.resolutions || plain.formats || plain.colorIdentifiers || plain.motionLevels)
        << "no filter is sent as absent, not empty";
    EXPECT_EQ(plain.sortDescriptor, (platform::SortDescriptor{QStringLiteral("creationDate"), false}));
    EXPECT_EQ(source->count(), 3);
    EXPECT_FALSE(source->hasMoreData());
    tovrani::waitFor(source->loadInitial());
    EXPECT_EQ(catalog.requests.size(), 1u) << "loadInitial with items does nothing";
    tovrani::waitFor(source->loadMore());
    EXPECT_EQ(catalog.requests.size(), 1u) << "nothing after the last page";

    // Drops the untouched "b" page, so the reload below gets the coloured records.
    catalog.pages.pop_front();
    // The green record matches neither chosen colour. It stands for a server answer wider than the
    // filter, which the local check has to narrow.
    catalog.addPage({makeRecord({.name = "b0", .colors = {"blue"}}), makeRecord({.name = "b1", .colors = {"green"}})}, false);
    source->currentFilters.colors = {FilterColor::red, FilterColor::blue};
    source->currentSortOption = BrowseSortOption::mostPopular;
    source->reload();
    // reload gives nothing to wait for, so settle runs the load it started.
    settle();
    ASSERT_EQ(catalog.requests.size(), 2u);
    // Sorted first, so the test does not depend on the order in which the chosen colours are sent.
    QStringList colors = *catalog.requests[1].colorIdentifiers;
    colors.sort();
    EXPECT_EQ(colors, QStringList({"blue", "red"}));
    EXPECT_EQ(catalog.requests[1].sortDescriptor, (platform::SortDescriptor{QStringLiteral("popularityScore"), false}));
    EXPECT_EQ(names(source->items()), QStringList({"b0"})) << "the page is filtered locally too";
}

TEST(BrowseDataSourceTest, AReloadDuringALoadLeavesOnlyTheNewPageAndItsLoadingState)
{
    ScriptedCatalog catalog;
    catalog.holds = true;
    catalog.addPage(records("old", 2), true);
    catalog.addPage(records("new", 3), true);
    auto source = catalog.make();
    // Starts the load without waiting for it. With `holds` set it stops inside the page loader
    // until the clock moves.
    source->startLoadInitial();
    EXPECT_TRUE(source->isLoading());
    source->reload();
    EXPECT_TRUE(source->isLoading()) << "the new load runs";
    EXPECT_EQ(catalog.requests.size(), 2u);
    const QString printed = apptest::captureStdout([&] {
        // 20ms is past the 10ms wait of both loads, so the stale one and the new one are released
        // by the same step.
        catalog.clock.advance(20ms);
        settle();
    });
    // Pages go out in the order the loads resume, so the new load can only receive the "new" page
    // if the stale load took the "old" one first. The stale load thus did get a page, and its
    // result was dropped.
    EXPECT_EQ(names(source->items()), QStringList({"new0", "new1", "new2"})) << "the stale page never lands";
    EXPECT_FALSE(source->isLoading());
    EXPECT_TRUE(source->hasMoreData());
}

TEST(BrowseDataSourceTest, SearchesTrimSetTheQueryAndReportNonEmptyTexts)
{
    ScriptedCatalog catalog;
    auto source = catalog.make();
    // After trimming nothing is left, so the query becomes absent instead of an empty text. A load
    // still runs, which the request count below confirms.
    tovrani::waitFor(source->search(QStringLiteral("   ")));
    EXPECT_FALSE(source->searchQuery());
    EXPECT_TRUE(catalog.events.empty()) << "a spaces-only search sends nothing";
    settle();
    ASSERT_EQ(catalog.requests.size(), 1u);
    EXPECT_FALSE(catalog.requests[0].keywordPrefixes);

    tovrani::waitFor(source->search(QStringLiteral("  ocean  ")));
    EXPECT_EQ(source->searchQuery(), QStringLiteral("ocean"));
    ASSERT_EQ(catalog.events.size(), 1u);
    EXPECT_EQ(catalog.events[0].first, LumaveilEvent::searched);
    EXPECT_EQ(LumaveilEvent::rawProperties(catalog.events[0].second)->value(QStringLiteral("search_term")).toString(), QStringLiteral("ocean"));
    // The same text again must add a second event, so tracking cannot depend on the query having
    // changed.
    tovrani::waitFor(source->search(QStringLiteral("ocean")));
    EXPECT_EQ(catalog.events.size(), 2u) << "sent for every search, also an unchanged one";

    tovrani::waitFor(source->search(QStringLiteral("a b")));
    settle();
    // Looks at the newest request only, because the number of fetches made by the searches above
    // is not what this test pins down.
    EXPECT_FALSE(catalog.requests.back().keywordPrefixes) << "single letters give no search terms";
}

TEST(BrowseDataSourceTest, OneKeywordIsTheOnlyPrefixAndStillFiltersThePage)
{
    ScriptedCatalog catalog;
    // "Ocean Calm" and "Oceanic" have a word beginning with "ocean" and "Forest" has none, so a
    // working local filter keeps m1 and m2.
    std::vector<LumaveilRecord> page{named("m1", "Ocean Calm"), named("x1", "Forest"), named("m2", "Oceanic")};
    catalog.addPage(page, true);
    auto source = catalog.make(QStringLiteral("Ocean"), {}, BrowseSortOption::mostRecent, {"nature"});
    tovrani::waitFor(source->loadInitial());
    ASSERT_EQ(catalog.requests.size(), 1u);
    // The prefix goes out in lower case, and the base keyword "nature" is not sent along with it.
    EXPECT_EQ(catalog.requests[0].keywordPrefixes, QStringList({"ocean"}));
    // None of the three records has a "nature" keyword, so the base keyword removes even the two
    // that match the search.
    EXPECT_EQ(names(source->items()), QStringList()) << "the base keyword still applies locally";

    ScriptedCatalog plain;
    plain.addPage(page, true);
    auto unrestricted = plain.make(QStringLiteral("Ocean"));
    tovrani::waitFor(unrestricted->loadInitial());
    EXPECT_EQ(names(unrestricted->items()), QStringList({"m1", "m2"}));
    EXPECT_TRUE(unrestricted->hasMoreData()) << "a short page keeps more data while the server has a cursor";
}

TEST(BrowseDataSourceTest, MultiKeywordSearchStopsAfterEightPagesAndBuffersWhatDoesNotFit)
{
    ScriptedCatalog empty;
    // Ten pages are scripted, all with a cursor, so a stop after eight comes from the limit and
    // not from the script running out.
    for (int i = 0; i < 10; ++i)
        empty.addPage(records("miss", 5), true);
    auto nothing = empty.make(QStringLiteral("blue ocean"));
    tovrani::waitFor(nothing->loadInitial());
    EXPECT_EQ(empty.requests.size(), 8u);
    // Only the first of the two keywords goes to the server. "ocean" has to be checked on the
    // records that come back.
    EXPECT_EQ(empty.requests[0].keywordPrefixes, QStringList({"blue"}));
    EXPECT_EQ(nothing->count(), 0);
    // The cursor after the eighth page is kept, so an empty result does not mean the search has
    // reached its end.
    EXPECT_TRUE(nothing->hasMoreData());

    ScriptedCatalog catalog;
    std::vector<LumaveilRecord> first;
    // The number is padded to three digits, r000 to r109, so sorting the names as text gives the
    // same order as sorting by number.
    for (int i = 0; i < 110; ++i)
        first.push_back(named(QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Blue Ocean %1").arg(i)));
    catalog.addPage(first, false);
    auto source = catalog.make(QStringLiteral("blue ocean"));
    tovrani::waitFor(source->loadInitial());
    // All 110 records match and arrive in one answer without a cursor. One page of 60 is shown and
    // the other 50 wait in the buffer, which alone keeps hasMoreData true.
    EXPECT_EQ(source->count(), 60);
    EXPECT_EQ(source->bufferedSearchResults().size(), 50u);
    EXPECT_TRUE(source->hasMoreData());
    tovrani::waitFor(source->loadMore());
    EXPECT_EQ(catalog.requests.size(), 1u) << "the buffer is served without a fetch when no cursor remains";
    // 60 shown plus 50 from the buffer. With the buffer empty and no cursor, nothing more can
    // come.
    EXPECT_EQ(source->count(), 110);
    EXPECT_FALSE(source->hasMoreData());
}

TEST(BrowseDataSourceTest, TrendingPagesThroughTheOrderInBatches)
{
    ScriptedCatalog catalog;
    // Every tenth name is in the music category: t0, t10 and so on up to t290, which makes 30 of
    // the 300.
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("t%1").arg(i);
        catalog.trendingOrder << name;
        catalog.server.emplace(name, makeRecord({.name = name, .title = name, .category = i % 10 == 0 ? "music" : "other"}));
    }
    auto weekly = catalog.make({}, {}, BrowseSortOption::popularThisWeek);
    tovrani::waitFor(weekly->loadInitial());
    ASSERT_EQ(catalog.trendingCalls.size(), 1u);
    // The weekly sort passes no week at all and leaves the choice to the loader. The monthly sort
    // below names both weeks.
    EXPECT_FALSE(catalog.trendingCalls[0].first || catalog.trendingCalls[0].second);
    ASSERT_EQ(catalog.batches.size(), 1u);
    // Without a filter no record is lost locally, so a batch is exactly one page.
    EXPECT_EQ(catalog.batches[0].size(), 60);
    EXPECT_EQ(weekly->count(), 60);
    EXPECT_TRUE(catalog.requests.empty()) << "trending never queries the catalog";

    // Only the batches are cleared. The trending calls go on counting, which is why the filtered
    // source's call is looked up at index 1.
    catalog.batches.clear();
    auto filtered = catalog.make({}, {.categories = {LumaveilCategory::music}}, BrowseSortOption::popularThisMonth);
    tovrani::waitFor(filtered->loadInitial());
    ASSERT_EQ(catalog.trendingCalls.size(), 2u);
    EXPECT_EQ(catalog.trendingCalls[1].first, CatalogTrendingService::weekIdentifier(0));
    EXPECT_EQ(catalog.trendingCalls[1].second, CatalogTrendingService::weekIdentifier(4));
    ASSERT_EQ(catalog.batches.size(), 2u) << "240 names, then the remaining 60: 30 matches are not enough";
    EXPECT_EQ(catalog.batches[0].size(), 240);
    EXPECT_EQ(catalog.batches[1].size(), 60);
    // The first 240 names hold 24 music records, t0 to t230, and the last 60 hold 6 more. That is
    // still short of a page of 60, but the order is used up, so loading ends.
    EXPECT_EQ(filtered->count(), 30);
    EXPECT_FALSE(filtered->hasMoreData());

    ScriptedCatalog none;
    auto emptyOrder = none.make({}, {}, BrowseSortOption::popularThisWeek);
    tovrani::waitFor(emptyOrder->loadInitial());
    EXPECT_EQ(emptyOrder->count(), 0);
    EXPECT_FALSE(emptyOrder->hasMoreData());
}

TEST(BrowseDataSourceTest, RecordBatchesSkipDeletedRecordsAndFailOnOtherErrors)
{
    std::map<platform::RecordID, platform::RecordResult> results;
    results[platform::RecordID("one")].record = named("one").record();
    results[platform::RecordID("two")].error = std::make_exception_ptr(platform::CloudError(platform::CloudError::Code::unknownItem));
    results[platform::RecordID("three")].record = named("three").record();
    // "two" failed with unknownItem and is left out without an error.
    EXPECT_EQ(names(BrowseDataSource::lumaveilRecords(results, {"one", "two", "three"})), QStringList({"one", "three"}));
    // "four" has no entry in the results at all. Unlike an unknownItem entry, a missing answer is
    // an error.
    EXPECT_THROW(BrowseDataSource::lumaveilRecords(results, {"one", "four"}), CloudKitError);
    // Replaces the error on the same id, so the error code is the only difference from the call
    // that skipped "two".
    results[platform::RecordID("two")].error = std::make_exception_ptr(platform::CloudError(platform::CloudError::Code::networkFailure));
    EXPECT_THROW(BrowseDataSource::lumaveilRecords(results, {"one", "two", "three"}), platform::CloudError);
}

TEST(BrowseDataSourceTest, AFailureKeepsItemsAndRetryAsksForTheSamePage)
{
    ScriptedCatalog catalog;
    // A full page with a cursor, so that loadMore has a next page to ask for and to fail on.
    catalog.addPage(records("p", 60), true);
    catalog.addFailure(std::make_exception_ptr(platform::CloudError(platform::CloudError::Code::networkUnavailable, "The network is down")));
    catalog.addPage(records("q", 60), false);
    auto source = catalog.make();
    tovrani::waitFor(source->loadInitial());
    const QString printed = apptest::captureStdout([&] { tovrani::waitFor(source->loadMore()); });
    EXPECT_TRUE(printed.startsWith(QStringLiteral("Failed to load lumaveils: "))) << printed.toStdString();
    EXPECT_TRUE(source->hasLoadError());
    // The failed load must not use up the cursor, or retry would have nothing to ask for.
    EXPECT_TRUE(source->hasMoreData());
    EXPECT_EQ(source->count(), 60);
    tovrani::waitFor(source->loadMore());
    EXPECT_EQ(catalog.requests.size(), 2u) << "no load while the error shows";
    // The failure entry was removed when it was thrown, so this fetch gets the "q" page and the 60
    // items become 120.
    tovrani::waitFor(source->retry());
    ASSERT_EQ(catalog.requests.size(), 3u);
    EXPECT_TRUE(catalog.requests[2].cursor.has_value()) << "the failed page's cursor again";
    EXPECT_FALSE(source->hasLoadError());
    EXPECT_EQ(source->count(), 120);

    ScriptedCatalog trending;
    trending.trendingOrder = {"a", "b"};
    trending.server.emplace("a", named("a"));
    // "a" is on the server and only "b" fails. The count of 0 below shows that the good record is
    // not kept from a failed batch.
    trending.recordErrors["b"] = std::make_exception_ptr(platform::CloudError(platform::CloudError::Code::networkFailure));
    auto failing = trending.make({}, {}, BrowseSortOption::popularThisWeek);
    apptest::captureStdout([&] { tovrani::waitFor(failing->loadInitial()); });
    EXPECT_TRUE(failing->hasLoadError()) << "a record's network error fails the batch";
    EXPECT_EQ(failing->count(), 0);
    // The offset stays where the batch began, so the same names can be asked for again. Had it
    // moved to 2, both would be passed over.
    EXPECT_EQ(failing->currentOffset(), 0);
}

TEST(BrowseDataSourceTest, ACancelledLoadRestoresCursorOffsetAndBufferWithoutAnError)
{
    ScriptedCatalog catalog;
    std::vector<LumaveilRecord> many;
    // All 70 match "blue ocean": 60 fill the first page and 10 go to the buffer, which gives the
    // reload something to clear.
    for (int i = 0; i < 70; ++i)
        many.push_back(named(QStringLiteral("b%1").arg(i), QStringLiteral("Blue Ocean %1").arg(i)));
    catalog.addPage(many, true);
    catalog.addPage(records("late", 3), false);
    auto source = catalog.make(QStringLiteral("blue ocean"));
    tovrani::waitFor(source->loadInitial());
    ASSERT_EQ(source->bufferedSearchResults().size(), 10u);

    // From here fetches are held, so the reload is still waiting when it is cancelled.
    catalog.holds = true;
    source->reload();
    source->cancelLoading();
    const QString printed = apptest::captureStdout([&] {
        // Moves past the 10ms wait after the cancel. If the cancelled load could still deliver,
        // its records or an error would show up in the checks below.
        catalog.clock.advance(20ms);
        settle();
    });
    EXPECT_FALSE(source->isLoading());
    EXPECT_FALSE(source->hasLoadError());
    // The 60 items of the first load are gone as well: the reload had already dropped them, and a
    // cancel does not bring them back.
    EXPECT_EQ(source->count(), 0);
    EXPECT_TRUE(source->bufferedSearchResults().empty()) << "restored to what the reload left";
    EXPECT_FALSE(source->hasCursor());
}

TEST(BrowseDataSourceTest, TheGenerationWrapsAtItsMaximum)
{
    ScriptedCatalog catalog;
    auto source = catalog.make();
    // The largest 64-bit unsigned value, so the one step made by reload goes to 0. Unsigned
    // wrap-around is well defined in C++.
    source->setLoadGenerationForTesting(std::numeric_limits<std::uint64_t>::max());
    source->reload();
    EXPECT_EQ(source->loadGeneration(), 0u);
}

// Over the demo catalog as the first start writes it, both popularity sorts list its lumaveils with no
// filter (the statistics of this week and of four weeks earlier are there).
TEST(BrowseDataSourceTest, TheDemoCatalogFillsBothPopularitySorts)
{
    // This test's own user folders: the shared cloud manager opens its store under them.
    QTemporaryDir home;
    // Has to be set before the store's root path is worked out, so that the test writes into the
    // temporary folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    QTemporaryDir media;
    // Three small files per media entry, with the names the seeding looks for in the media folder.
    // Their content is no real video or image.
    for (const DemoCatalog::MediaEntry& entry : DemoCatalog::media())
        for (const char* suffix : {".mp4", "-preview.mp4", "-thumb.heic"}) {
            QFile file(media.filePath(entry.name + QString::fromLatin1(suffix)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("demo") == 4);
        }
    {
        // The block destroys the seeding store before the data sources start to read.
        platform::EmbeddedCloudDatabase store(platform::EmbeddedCloudContainer::defaultRootPath(CloudKitManager::containerIdentifier),
            [] { return std::optional<QString>(DemoCatalog::creatorName); });
        ASSERT_EQ(DemoCatalog::seed(store, media.path(), QDateTime::currentDateTimeUtc()), 84);
    }
    TestSettings settings;
    for (const BrowseSortOption sort : {BrowseSortOption::popularThisWeek, BrowseSortOption::popularThisMonth}) {
        SCOPED_TRACE(int(sort));
        // The loaders are left unset, so the source reads the seeded catalog instead of a script.
        BrowseDataSource::Services services;
        services.settings = &settings.settings;
        services.track = [](LumaveilEvent, LumaveilEventProperties) {};
        BrowseDataSource source(std::nullopt, {}, {}, sort, services);
        tovrani::waitFor(source.loadInitial());
        // At most five further pages are asked for, so the test ends even if hasMoreData stays
        // true. With 60 to a page, 84 records need only one more.
        for (int page = 0; page < 5 && source.hasMoreData() && !source.hasLoadError(); ++page)
            tovrani::waitFor(source.loadMore());
        EXPECT_FALSE(source.hasLoadError()) << describeError(source.loadError()).toStdString();
        EXPECT_EQ(source.count(), 84);
    }
}
