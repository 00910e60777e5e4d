/*
 * Tests the catalog side against an embedded store in a temporary folder: paging and ordering,
 * trending figures, the media cache, downloads, curated lists and the seeded demo catalog. Tests
 * build records, save them through the Store helper and then await the service under test. Faults
 * and delays are injected into the store's database, and must be reset where the store is shared.
 * Concurrent cases start coroutines that write into locals of the test, then turn the event loop
 * with waitUntil until those locals change.
 */
#include "LumaveilKit/Catalog/CatalogMediaCache.h"
#include "LumaveilKit/Catalog/CatalogService.h"
#include "LumaveilKit/Catalog/CatalogTrendingService.h"
#include "LumaveilKit/Catalog/CuratedListService.h"
#include "LumaveilKit/Catalog/DemoCatalog.h"
#include "LumaveilKit/Catalog/VideoQualityAnalyzer.h"
#include "LumaveilKit/Catalog/DownloadManager.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Cloud/CloudKitRequestPolicy.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/GalleryLinks.h"
#include "LumaveilKit/Records/LumaveilCatalogItem.h"
#include "LumaveilKit/tests/LocalCloudContainer.h"

#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Cloud/tests/AwaitTask.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QLocale>
#include <QScopeGuard>
#include <sys/statvfs.h>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <qcoro/qcorosignal.h>

using namespace lumaveil;
using cloudtest::await;
using cloudtest::waitUntil;
using platform::CloudError;
using platform::RecordID;

namespace {

// A temporary store with a manager over it.
struct Store {
    // The order of members matters: the container opens its files in this folder, and being
    // declared later it is destroyed before the folder is removed.
    QTemporaryDir dir;
    std::shared_ptr<LocalCloudContainer> container = std::make_shared<LocalCloudContainer>(dir.path());
    CloudKitManager manager{[c = container] { return c; }};
    platform::EmbeddedCloudDatabase& database() { return *container->database; }

    // Saves in runs of 200, so 450 records go as 200, 200 and 50. A failing run throws at once:
    // the later ones are not attempted, and those before it stay saved.
    void save(std::vector<platform::RecordPtr> records)
    {
        for (size_t start = 0; start < records.size(); start += 200) {
            platform::ModifyRecordsOperation op;
            op.recordsToSave.assign(records.begin() + std::ptrdiff_t(start), records.begin() + std::ptrdiff_t(std::min(records.size(), start + 200)));
            op.savePolicy = platform::ModifyRecordsOperation::SavePolicy::allKeys;
            std::exception_ptr failure;
            // The operation reports failure to this block and does not throw. The result is kept
            // until run has returned and is thrown from there, out of the store's own call.
            op.modifyRecordsResultBlock = [&](std::exception_ptr e) { failure = e; };
            database().run(op);
            if (failure)
                std::rethrow_exception(failure);
        }
    }
};

// The seed picks by index modulo 5 and modulo 4, and tests compute expected counts from that, so
// changing order or length here changes those counts. Index 1 is anime and index 4 is sci-fi.
const QStringList categories{"abstract", "anime", "gaming", "landscape", "sci-fi"};
const QStringList tiers{"HD", "QHD", "4K", "5K+"};

// 300 lumaveils: keywords "alpha…" on every 2nd, "alpine…" on every 3rd, "beta" on the rest.
std::vector<platform::RecordPtr> seededLumaveils(int count = 300)
{
    std::vector<platform::RecordPtr> out;
    for (int i = 0; i < count; ++i) {
        // The number is padded to four digits, so the names sort as text in the same order as the
        // indices.
        LumaveilRecord r(platform::makeRecord(LumaveilRecord::recordType, RecordID(QString::asprintf("lv-%04d", i))));
        QStringList keywords;
        // The alpha keyword carries the index and so differs from record to record, while alpine
        // is one shared word. A search for "alpha" can thus only succeed as a prefix match.
        // Multiples of 6 get both keywords, which is what gives the merged queries duplicates to
        // remove.
        if (i % 2 == 0)
            keywords << QStringLiteral("alpha%1").arg(i);
        if (i % 3 == 0)
            keywords << QStringLiteral("alpine");
        if (keywords.isEmpty())
            keywords << QStringLiteral("beta");
        r.setKeywords(keywords);
        r.setCategoryIdentifier(categories[i % categories.size()]);
        r.setResolutionTier(tiers[i % tiers.size()]);
        // Every seventh record is made wide enough to count as ultrawide; the others are near
        // 16:9.
        r.setAspectRatio(i % 7 == 0 ? 2.2 : 1.7777);
        r.setColors({i % 2 ? QStringLiteral("blue") : QStringLiteral("red")});
        r.setMotionLevel(i % 2 ? QStringLiteral("slow") : QStringLiteral("dynamic"));
        // With ten scores over 300 records there are many ties, so sorting by popularity has to
        // fall back on further criteria.
        r.setPopularityScore(i % 10);
        r.setTitle(QStringLiteral("Lumaveil %1").arg(i));
        out.push_back(r.record());
    }
    return out;
}

QString nameOf(const LumaveilRecord& r)
{
    return r.recordID().recordName;
}

std::vector<LumaveilRecord> paginate(CatalogService& service, std::optional<QStringList> prefixes, int limit,
    std::optional<std::set<LumaveilCategory>> cats = {}, std::optional<std::set<LumaveilFormat>> formats = {},
    std::optional<platform::SortDescriptor> sort = {}, int* pages = nullptr)
{
    // Follows cursors from the first page to the last and checks each page on the way, so that
    // tests need only look at the joined result.
    std::vector<LumaveilRecord> all;
    std::optional<LumaveilPaginationCursor> cursor;
    int count = 0;
    do {
        auto page = await(service.fetchLumaveilsPage(cursor, limit, prefixes, cats, {}, formats, {}, {}, sort));
        EXPECT_LE(int(page.records.size()), limit);
        // A service that returned a cursor without more records behind it would show here as an
        // empty last page. An empty first page is allowed, since nothing may match at all.
        if (!page.cursor) {
            EXPECT_FALSE(page.records.empty() && count > 0) << "an empty final page";
        }
        // Several prefixes are answered by several queries whose results are merged, so the page
        // is compared with the order the client itself defines. The check is within a page, not
        // across pages.
        if (prefixes && prefixes->size() > 1) {
            // Merged pages follow the client-side order.
            auto sorted = CatalogService::sortedRecords(page.records, sort);
            for (size_t k = 0; k < sorted.size(); ++k)
                EXPECT_EQ(nameOf(sorted[k]), nameOf(page.records[k]));
        }
        all.insert(all.end(), page.records.begin(), page.records.end());
        cursor = page.cursor;
        ++count;
    } while (cursor && count < 1000);
    if (pages)
        *pages = count;
    return all;
}

} // namespace

// The 300 records are saved once and shared by the tests of this suite. A test that leaves a delay
// or a fault in the database's injector would therefore disturb the ones after it.
class CatalogServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        store = new Store;
        store->save(seededLumaveils());
    }
    static void TearDownTestSuite() { delete store; }
    static Store* store;
};
Store* CatalogServiceTest::store = nullptr;

TEST_F(CatalogServiceTest, FilteredPagesSatisfyTheirFiltersInOrderWithWorkingCursors)
{
    CatalogService service(store->manager);
    const platform::SortDescriptor byPopularity{QStringLiteral("popularityScore"), false};
    int pages = 0;
    auto records = paginate(service, std::nullopt, 25, std::set{LumaveilCategory::anime, LumaveilCategory::scifi},
        std::set{LumaveilFormat::ultrawide}, byPopularity, &pages);
    // Counted from the seed's rule: i must be a multiple of 7 and leave 1 or 4 modulo 5, which
    // means 14 or 21 modulo 35. Up to 299 that is eight full rounds of two and then 294, so 17
    // records.
    int expected = 0;
    for (int i = 0; i < 300; ++i)
        expected += ((i % 5 == 1 || i % 5 == 4) && i % 7 == 0) ? 1 : 0;
    EXPECT_EQ(int(records.size()), expected);
    QSet<QString> seen;
    for (size_t k = 0; k < records.size(); ++k) {
        const auto& r = records[k];
        EXPECT_TRUE(r.categoryIdentifier() == "anime" || r.categoryIdentifier() == "sci-fi");
        EXPECT_GE(r.aspectRatio().value_or(0), 2.2);
        EXPECT_FALSE(seen.contains(nameOf(r)));
        seen.insert(nameOf(r));
        // Compares neighbours in the joined list, so the order also has to hold across page
        // boundaries.
        if (k > 0) {
            EXPECT_GE(records[k - 1].popularityScore(), r.popularityScore());
        }
    }
    // Unfiltered, newest first, across many pages.
    auto everything = paginate(service, std::nullopt, 60, {}, {}, {}, &pages);
    EXPECT_EQ(everything.size(), 300u);
    // 300 records at 60 a page fill five pages exactly, so the fifth must already come without a
    // cursor.
    EXPECT_EQ(pages, 5);
    EXPECT_FALSE(service.isLoading.value());
}

namespace {
// Awaits `task` and notes whether the service still reports loading the moment it is done.
tovrani::Task<> noteLoadingAfter(tovrani::Task<std::optional<CatalogRecord>> task, CatalogService& service, std::optional<bool>& loading)
{
    // The flag is read straight after the await, in the same run of the coroutine, so it shows
    // what a caller sees at the moment its own call ends.
    co_await std::move(task);
    loading = service.isLoading.value();
}
} // namespace

TEST_F(CatalogServiceTest, LoadingHoldsUntilTheLastOfOverlappingCallsEnds)
{
    CatalogService service(store->manager);
    // The store runs one operation at a time: the second call's ends a full delay after the first's.
    store->database().faultInjector().setDelay(std::chrono::milliseconds(1000));
    std::optional<bool> loadingAfterFirst;
    std::optional<bool> loadingAfterSecond;
    tovrani::spawn(noteLoadingAfter(service.fetchCatalog(QStringLiteral("first")), service, loadingAfterFirst));
    tovrani::spawn(noteLoadingAfter(service.fetchCatalog(QStringLiteral("second")), service, loadingAfterSecond));
    // Checked before the event loop turns once, so loading has to be reported from the moment of
    // the call.
    EXPECT_TRUE(service.isLoading.value());
    const bool finished = waitUntil([&] { return loadingAfterSecond.has_value(); }, 20000);
    // The reset stands before the assertion, because a failing ASSERT leaves the function and the
    // shared store would keep its one-second delay.
    store->database().faultInjector().reset();
    ASSERT_TRUE(finished);
    // The first call ends while the second still waits for the store. A plain flag cleared by
    // whichever call finishes first would be false here.
    EXPECT_EQ(loadingAfterFirst, std::optional<bool>(true));
    EXPECT_EQ(loadingAfterSecond, std::optional<bool>(false));
    EXPECT_FALSE(service.isLoading.value());
}

TEST_F(CatalogServiceTest, MergedPrefixPaginationNeverRepeatsAnIdentifierAndEndsWithoutCursor)
{
    CatalogService service(store->manager);
    // 7 does not divide the 200 results, 40 does, and 500 exceeds them. The three prefixes differ
    // in case and blanks only, apart from alpine, so they come down to two. Of the 300 records 150
    // match alpha, 100 match alpine and 50 match both, which leaves 200.
    for (int limit : {7, 40, 500}) {
        auto records = paginate(service, QStringList{" Alpha", "alpine ", "ALPHA"}, limit);
        QSet<QString> ids;
        for (const auto& r : records) {
            EXPECT_FALSE(ids.contains(nameOf(r))) << qPrintable(nameOf(r));
            ids.insert(nameOf(r));
        }
        // Every 2nd or every 3rd of 300.
        EXPECT_EQ(ids.size(), 200) << limit;
    }
}

TEST_F(CatalogServiceTest, MergedCursorHandedBackWithOtherPrefixesStartsANewPagination)
{
    CatalogService service(store->manager);
    auto first = await(service.fetchLumaveilsPage(std::nullopt, 10, QStringList{"alpha", "alpine"}, {}, {}, {}, {}, {}, {}));
    ASSERT_TRUE(first.cursor);
    // The cursor belongs to alpha and alpine. Continued for other prefixes it would skip or repeat
    // records, so the service has to notice the change and begin again.
    auto other = await(service.fetchLumaveilsPage(first.cursor, 10, QStringList{"alpine", "beta"}, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(other.records.size(), 10u);
    EXPECT_TRUE(other.cursor);
    // A query cursor on the merged path, and a merged cursor on the single path, start over too.
    auto single = await(service.fetchLumaveilsPage(first.cursor, 10, QStringList{"beta"}, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(single.records.size(), 10u);
    ASSERT_TRUE(single.cursor);
    // The page cursor is a variant. One prefix is a single query, so it must carry the store's own
    // query cursor, even though a merged cursor was handed in.
    EXPECT_TRUE(std::holds_alternative<platform::QueryCursor>(single.cursor->storage));
}

TEST_F(CatalogServiceTest, FailedPrefixQueryFailsThePageAndTheCursorStaysReusable)
{
    CatalogService service(store->manager);
    auto first = await(service.fetchLumaveilsPage(std::nullopt, 10, QStringList{"alpha", "alpine"}, {}, {}, {}, {}, {}, {}));
    ASSERT_TRUE(first.cursor);
    // The fault is a CloudError of the store, and what the test catches is a CloudKitError: the
    // service translates errors before they reach its callers.
    store->database().faultInjector().failNextOperations(CloudError::Code::networkUnavailable);
    try {
        await(service.fetchLumaveilsPage(first.cursor, 10, QStringList{"alpha", "alpine"}, {}, {}, {}, {}, {}, {}));
        ADD_FAILURE() << "the page did not fail";
    } catch (const CloudKitError& error) {
        EXPECT_EQ(error.errorCase(), CloudKitError::Case::networkUnavailable);
    }
    // Loading must be taken back on the failing path too, or the interface would show a spinner
    // for good.
    EXPECT_FALSE(service.isLoading.value());
    store->database().faultInjector().reset();
    // The same cursor is used a second time. Had the failed attempt moved it forward, records
    // would be lost; had it started over, the page would repeat the first ten, which the loop
    // checks.
    auto again = await(service.fetchLumaveilsPage(first.cursor, 10, QStringList{"alpha", "alpine"}, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(again.records.size(), 10u);
    for (const auto& r : again.records) {
        for (const auto& f : first.records)
            EXPECT_NE(nameOf(r), nameOf(f));
    }
}

// The client-side order against orders written out by hand: popularity first (for that key only),
// then the creation date (none counts as the most distant past), then the record name ascending.
TEST(CatalogPieces, ClientSideOrderMatchesHandWrittenOrders)
{
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Row {
        const char* name;
        std::int64_t score;
        std::optional<int> day; // creation date: days after base; nothing: no date
    };
    // Listed out of order on purpose of the comparison: equal scores (a, b and e; c and f), equal
    // dates (a and e; d and f) and missing dates (c and g) each force the next criterion to
    // decide.
    const Row rows[] = {
        {"e", 5, 1},
        {"a", 5, 1},
        {"c", 9, std::nullopt},
        {"b", 5, 3},
        {"d", 1, 2},
        {"f", 9, 2},
        {"g", 0, std::nullopt},
    };
    std::vector<LumaveilRecord> records;
    for (const Row& row : rows) {
        auto record = platform::makeRecord(LumaveilRecord::recordType, RecordID(QString::fromLatin1(row.name)));
        platform::Record::SystemFields system;
        if (row.day)
            system.creationDate = base.addDays(*row.day);
        record->setSystemFields(system);
        LumaveilRecord lumaveil(record);
        lumaveil.setPopularityScore(row.score);
        records.push_back(lumaveil);
    }
    struct Case {
        std::optional<platform::SortDescriptor> sort;
        QStringList expected;
    };
    // In the first case f and c share the score 9, and f leads since c has no date; among the
    // fives b is newest, and a and e fall back to their names. Ascending order turns score and
    // date round but not the names, so a still precedes e. A key the sort does not handle, such as
    // title, gives the default order.
    const Case cases[] = {
        {platform::SortDescriptor{"popularityScore", false}, {"f", "c", "b", "a", "e", "d", "g"}},
        {platform::SortDescriptor{"popularityScore", true}, {"g", "d", "a", "e", "b", "c", "f"}},
        {std::nullopt, {"b", "d", "f", "a", "e", "c", "g"}},
        {platform::SortDescriptor{"creationDate", true}, {"c", "g", "a", "e", "d", "f", "b"}},
        {platform::SortDescriptor{"title", false}, {"b", "d", "f", "a", "e", "c", "g"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sort ? c.sort->key.toStdString() + (c.sort->ascending ? " ascending" : " descending") : std::string("default"));
        QStringList order;
        for (const auto& record : CatalogService::sortedRecords(records, c.sort))
            order << nameOf(record);
        EXPECT_EQ(order, c.expected);
    }
}

TEST(CatalogPieces, FilterPredicatesAndPrefixNormalisation)
{
    // A filter that is present but empty must add no condition; read literally it would match
    // nothing.
    EXPECT_TRUE(CatalogService::filterPredicates({}, {}, std::set<LumaveilFormat>{}, QStringList{}, {}).empty());
    // Asking for both formats restricts nothing, so no predicate is made for it.
    EXPECT_TRUE(CatalogService::filterPredicates({}, {}, std::set{LumaveilFormat::standard, LumaveilFormat::ultrawide}, {}, {}).empty());
    EXPECT_EQ(CatalogService::combinedPredicate({}), platform::Predicate::truePredicate());
    // Entries are trimmed and put in lower case before duplicates are removed, and blank ones fall
    // out. Five entries become two, in the order of their first appearance.
    EXPECT_EQ(CatalogService::normalizedKeywordPrefixes(QStringList{" ", " Ocean", "ocean", "OCEAN \n", "sky"}), (QStringList{"ocean", "sky"}));
    EXPECT_EQ(CatalogService::categoryIdentifiers({LumaveilCategory::moviesTv, LumaveilCategory::scifi}), (QStringList{"movies-tv", "sci-fi"}));
}

TEST(CatalogPieces, CatalogItemJsonRoundTrip)
{
    const LumaveilCatalogItem plain(QStringLiteral("lv-1"), QStringLiteral("Dunes"), QStringLiteral("th-1"), 3);
    nlohmann::ordered_json json = plain;
    // Four keys means that previewId and recordData are left out when unset, and not written as
    // null.
    EXPECT_EQ(json.size(), 4u);
    EXPECT_EQ(json.get<LumaveilCatalogItem>(), plain);
    LumaveilCatalogItem full = plain;
    full.previewId = QStringLiteral("pv-1");
    // The length is given because the first byte is zero, where a plain C string would end. The
    // bytes must also survive being stored in JSON text.
    full.recordData = QByteArray("\x00\x01", 2);
    EXPECT_EQ(nlohmann::ordered_json(full).get<LumaveilCatalogItem>(), full);
    EXPECT_NE(full, plain);
    // One of the four required keys is missing, and reading must fail instead of filling in a
    // default.
    auto missing = nlohmann::ordered_json::parse(R"({"lumaveilId":"a","thumbnailId":"","title":""})");
    EXPECT_ANY_THROW(missing.get<LumaveilCatalogItem>());
}

TEST(CatalogTrending, WorkedExampleScores)
{
    using S = CatalogTrendingService::Stats;
    // C has the same figures in both periods and so no growth, which drops it from the ranking. D
    // has the largest first figure but also appears in the history passed as the last argument,
    // and it ends up last.
    const S current{{"A", {30, 10}}, {"B", {5, 0}}, {"C", {2, 1}}, {"D", {40, 0}}};
    const S previous{{"A", {20, 5}}, {"C", {2, 1}}, {"D", {30, 0}}};
    const S older{{"A", {15, 0}}, {"D", {10, 0}}};
    const auto ranked = CatalogTrendingService::rankCandidates(current, previous, older, {{"D", 1}});
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].lumaveilID, "A");
    EXPECT_NEAR(ranked[0].effectiveScore, 1.0, 1e-9);
    EXPECT_EQ(ranked[1].lumaveilID, "B");
    EXPECT_NEAR(ranked[1].effectiveScore, 0.692566, 1e-6);
    EXPECT_EQ(ranked[2].lumaveilID, "D");
    EXPECT_NEAR(ranked[2].effectiveScore, 0.031814, 1e-6);
    // Identical histories: smaller identifier first; no growth anywhere: empty.
    const auto tie = CatalogTrendingService::rankCandidates({{"y", {3, 0}}, {"x", {3, 0}}}, {}, std::nullopt, {{"x", 5}});
    EXPECT_EQ(tie[0].lumaveilID, "x");
    // x has a history entry with the value 5 and y has none, yet both scores are equal, so that
    // entry no longer lowers x. The identifier then decides the order.
    EXPECT_EQ(tie[0].effectiveScore, tie[1].effectiveScore);
    EXPECT_TRUE(CatalogTrendingService::rankCandidates({{"a", {1, 0}}}, {{"a", {1, 0}}}, std::nullopt, {}).empty());
}

TEST(CatalogTrending, IsoWeekLabelsInUtc)
{
    struct Case {
        const char* date;
        int weeksAgo;
        const char* label;
    };
    // An ISO week belongs to the year that holds its Thursday. Monday 30 December 2024 is
    // therefore in week 1 of 2025, and Sunday 3 January 2021 still in week 53 of 2020. The last
    // date is Sunday 23:30 two hours behind UTC, which is Monday 01:30 in UTC and so already week
    // 7.
    for (const Case& c :
        {Case{"2024-12-30T12:00:00Z", 0, "2025-W01"}, Case{"2024-12-30T12:00:00Z", 1, "2024-W52"}, Case{"2021-01-03T12:00:00Z", 0, "2020-W53"},
            Case{"2025-02-10T00:00:00Z", 0, "2025-W07"}, Case{"2025-02-09T23:30:00-02:00", 0, "2025-W07"}}) {
        const auto date = QDateTime::fromString(QString::fromLatin1(c.date), Qt::ISODate);
        EXPECT_EQ(CatalogTrendingService::trendingHistoryRecordID(c.weeksAgo, date).recordName, QStringLiteral("trending-history-") + c.label)
            << c.date;
    }
    const QDateTime monday(QDate(2025, 2, 10), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(CatalogTrendingService::periodDateFromWeekIdentifier("2025-W07"), monday);
    EXPECT_EQ(CatalogTrendingService::periodDateFromDayIdentifier("2025-02-10"), monday);
    // Each parser accepts its own form only and has to match the whole text, so a week label, a
    // doubled label or a trailing letter gives no date.
    EXPECT_FALSE(CatalogTrendingService::periodDateFromDayIdentifier("2025-W07"));
    EXPECT_FALSE(CatalogTrendingService::periodDateFromWeekIdentifier("2025-W07-W01"));
    EXPECT_FALSE(CatalogTrendingService::periodDateFromWeekIdentifier("2025-W07x"));
    std::vector<CatalogTrendingService::PeriodDescriptor> periods{{"2025-02-10", monday}, {"2025-W07", monday}};
    // Both periods begin on Monday 10 February, so the date cannot decide; the week is expected
    // ahead of the day.
    CatalogTrendingService::sortDescriptors(periods);
    EXPECT_EQ(periods.front().identifier, "2025-W07");
}

TEST(CatalogTrending, PeriodResolutionPicksTheClosestEarlierPeriods)
{
    std::vector<CatalogTrendingService::PeriodDescriptor> daily;
    for (int day = 1; day <= 20; ++day)
        daily.push_back(
            {QString::asprintf("2025-02-%02d", day), *CatalogTrendingService::periodDateFromDayIdentifier(QString::asprintf("2025-02-%02d", day))});
    CatalogTrendingService::sortDescriptors(daily);
    // Days are added oldest first and the sort puts the newest in front, which resolve takes as
    // the current one. The others lie 7 and 14 days back: 20, 13 and 6 February.
    auto resolved = CatalogTrendingService::resolve(daily);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->current, "2025-02-20");
    EXPECT_EQ(resolved->previous, "2025-02-13");
    EXPECT_EQ(resolved->older, "2025-02-06");
    const QDateTime now(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC);
    // With no earlier period in the list, the previous one is named from the calendar. 5 March
    // 2025 falls in week 10, so week 9 is expected, and nothing older.
    auto single = CatalogTrendingService::resolve({daily.front()}, now);
    EXPECT_EQ(single->previous, "2025-W09");
    EXPECT_FALSE(single->older);
}

TEST(CatalogTrending, FetchesStatisticsAndHistoryFromTheStore)
{
    Store store;
    std::vector<platform::RecordPtr> records;
    // Stores one period's figures under a record name made from its identifier. The three calls
    // below repeat the numbers of the worked example, so its ranking must come out again, this
    // time through the store.
    auto period = [&](const QString& id, std::map<QString, LumaveilStats> stats) {
        PeriodStatsRecord r(platform::makeRecord(PeriodStatsRecord::recordType, RecordID("period-" + id)));
        r.encodeStats(stats);
        records.push_back(r.record());
    };
    period("2025-W07", {{"A", {30, 10}}, {"B", {5, 0}}, {"C", {2, 1}}, {"D", {40, 0}}});
    period("2025-W06", {{"A", {20, 5}}, {"C", {2, 1}}, {"D", {30, 0}}});
    period("2025-W05", {{"A", {15, 0}}, {"D", {10, 0}}});
    TrendingHistoryRecord history(
        platform::makeRecord(TrendingHistoryRecord::recordType, CatalogTrendingService::trendingHistoryRecordID(1, QDateTime::currentDateTimeUtc())));
    // D is recorded as trending one week ago, the stored counterpart of the entry with 1 in the
    // worked example.
    history.setLumaveils({platform::Reference{RecordID("D")}});
    records.push_back(history.record());
    store.save(records);
    CatalogTrendingService service(store.container->publicCloudDatabase());
    EXPECT_EQ(await(service.fetchTrending()), (QStringList{"A", "B", "D"}));
    // C has no growth and is missing from the trending list, but it belongs here, where growth is
    // not required.
    EXPECT_EQ(await(service.fetchMostPopular()), (QStringList{"A", "D", "B", "C"}));
    // A period without statistics gives an empty list and no error.
    EXPECT_TRUE(await(service.fetchTrending(QStringLiteral("2030-W01"))).isEmpty());
}

// ---- media cache

namespace {

// A media source under the test's control: a transfer counts itself when it starts and then waits
// until the test sets release. That makes it possible to look at the cache while a transfer is
// certain to be running.
struct CountingLoader {
    int calls = 0;
    std::shared_ptr<bool> release = std::make_shared<bool>(false);
    QByteArray bytes = "media";
    // The returned function holds a pointer to this object, so the object must outlive the
    // transfers. The gate is copied into the coroutine. The cancellation token is ignored on
    // purpose of the tests: a cancelled transfer still ends later and delivers bytes, which the
    // cache must then discard.
    CatalogMediaCache::Loader loader()
    {
        return [this](tovrani::CancellationToken) -> tovrani::Task<QByteArray> {
            ++calls;
            auto gate = release;
            // Awaiting a short timer gives control back to the event loop between looks at the
            // gate; a plain loop would block the test that is to open it.
            while (!*gate) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(2);
                co_await qCoro(&timer, &QTimer::timeout);
            }
            co_return bytes;
        };
    }
};

// Ends in exactly one entry, in urls or in errors, so the sum of both sizes tells how many
// requests have finished.
tovrani::Task<> collect(tovrani::Task<QString> task, std::vector<QString>* urls, std::vector<std::exception_ptr>* errors)
{
    try {
        urls->push_back(co_await std::move(task));
    } catch (...) {
        errors->push_back(std::current_exception());
    }
}

} // namespace

TEST(CatalogMediaCacheTest, HundredConcurrentRequestsShareOneTransfer)
{
    QTemporaryDir dir;
    CatalogMediaCache cache;
    CountingLoader loader;
    // Neither folder on the way exists, so the cache has to create them before it can place the
    // file.
    const QString target = dir.filePath("nested/deeper/thumb.heic");
    std::vector<QString> urls;
    std::vector<std::exception_ptr> errors;
    // Keeps the tasks of the 100 requests until the end of the test. They are all issued before
    // the gate opens, so each one meets the transfer that the first began.
    std::vector<tovrani::Task<>> tasks;
    for (int i = 0; i < 100; ++i)
        tasks.push_back(collect(cache.file(target, {dir.filePath("missing.jpg")}, loader.loader()), &urls, &errors));
    QCoreApplication::processEvents();
    *loader.release = true;
    ASSERT_TRUE(waitUntil([&] { return urls.size() + errors.size() == 100; }));
    EXPECT_EQ(loader.calls, 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(std::count(urls.begin(), urls.end(), target), 100);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "media");
    // Now usable: no further load.
    EXPECT_EQ(await(cache.file(target, {}, loader.loader())), target);
    // The finished file now answers the request by itself, and the counter stays at 1.
    EXPECT_EQ(loader.calls, 1);
}

TEST(CatalogMediaCacheTest, CancellingTheOnlyWaiterAbandonsTheTransfer)
{
    QTemporaryDir dir;
    CatalogMediaCache cache;
    CountingLoader slow;
    const QString target = dir.filePath("preview.mov");
    std::vector<QString> urls;
    std::vector<std::exception_ptr> errors;
    tovrani::CancellationToken token;
    auto waiting = collect(cache.file(target, {}, slow.loader(), token), &urls, &errors);
    // Cancelling before the transfer has begun would test something else, so the test waits for
    // the loader's first call.
    ASSERT_TRUE(waitUntil([&] { return slow.calls == 1; }));
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    // With its last waiter gone the request is forgotten at once, although the loader is still
    // running.
    EXPECT_EQ(cache.requestCount(), 0u);
    // A new request starts its own transfer; the old one's late result writes nothing.
    CountingLoader fresh;
    fresh.bytes = "fresh";
    auto second = collect(cache.file(target, {}, fresh.loader()), &urls, &errors);
    // The second request for the same path must not join the abandoned transfer, which is why its
    // own loader has to be called.
    ASSERT_TRUE(waitUntil([&] { return fresh.calls == 1; }));
    *slow.release = true;
    QCoreApplication::processEvents();
    // The old transfer has been let go first and has its bytes, yet no file may appear: otherwise
    // the new request could be answered with the abandoned data.
    EXPECT_FALSE(QFile::exists(target));
    *fresh.release = true;
    ASSERT_TRUE(waitUntil([&] { return urls.size() == 1; }));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "fresh");
}

TEST(CatalogMediaCacheTest, EmptyBytesFailEveryWaiterAndAlternativesAreReused)
{
    QTemporaryDir dir;
    CatalogMediaCache cache;
    CountingLoader empty;
    empty.bytes.clear();
    *empty.release = true;
    const QString target = dir.filePath("t.jpg");
    QFile zero(target);
    ASSERT_TRUE(zero.open(QIODevice::WriteOnly));
    zero.close(); // a zero-byte file is not reused
    // The empty file on disk is not accepted as a cached one, so the loader runs, and its empty
    // result is refused as well.
    EXPECT_THROW(await(cache.file(target, {}, empty.loader())), MediaFileCorruptError);
    EXPECT_EQ(QFileInfo(target).size(), 0);
    QFile alt(dir.filePath("t.heic"));
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("x");
    alt.close();
    // Alternatives are tried in order. The first does not exist, the second has content and is
    // returned under its own path, without a transfer; the counter still shows only the failed
    // load from before.
    EXPECT_EQ(await(cache.file(target, {dir.filePath("none.png"), alt.fileName()}, empty.loader())), alt.fileName());
    EXPECT_EQ(empty.calls, 1);
    tovrani::CancellationToken cancelled;
    cancelled.cancel();
    // The file exists and could be returned, but a token cancelled beforehand takes precedence.
    EXPECT_THROW(await(cache.file(alt.fileName(), {}, empty.loader(), cancelled)), tovrani::CancellationError);
}

// A cache entry that someone made a link (to an empty file outside the cache, or to nowhere) is replaced
// by the cached file; nothing is written where the link points.
TEST(CatalogMediaCacheTest, AnEntryThatIsALinkIsReplacedNotWrittenThrough)
{
    QTemporaryDir dir;
    CatalogMediaCache cache;
    const CatalogMediaCache::Loader load = [](tovrani::CancellationToken) -> tovrani::Task<QByteArray> { co_return QByteArray("media"); };
    QDir().mkpath(dir.filePath("Catalog"));
    const QString outside = dir.filePath("outside");
    // Creates the empty file; the unnamed QFile closes it again at the end of the statement.
    QFile(outside).open(QIODevice::WriteOnly);
    const QString missing = dir.filePath("missing");
    const QString toOutside = dir.filePath("Catalog/A-thumbnail.heic");
    const QString dangling = dir.filePath("Catalog/B-thumbnail.heic");
    ASSERT_TRUE(QFile::link(outside, toOutside));
    ASSERT_TRUE(QFile::link(missing, dangling));
    // The first link leads to an empty file and the second to nothing, so neither is usable and
    // both lead to a load. Writing through them would fill one target and create the other.
    for (const QString& target : {toOutside, dangling}) {
        EXPECT_EQ(await(cache.file(target, {}, load)), target);
        EXPECT_FALSE(QFileInfo(target).isSymLink()) << target.toStdString();
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "media");
    }
    // The two targets tell whether anything went through the links: the outside file is still
    // empty and the missing one still does not exist.
    EXPECT_EQ(QFileInfo(outside).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// ---- downloads

namespace {

// Hands the path back so that a call can stand inside the construction of an asset. The file is
// closed when the function returns, so its content is complete by the time the caller uses the
// path.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A lumaveil with thumbnail, video and preview records whose files come from `dir`.
void seedDownloadable(Store& store, const QString& id, const QByteArray& video, const QString& dir, bool hasChecksum = true)
{
    // The four records are tied together by names made from the id, so a test can reach any of
    // them without a lookup. The lumaveil itself only refers to the other three, which are fetched
    // separately.
    ThumbnailRecord thumb(platform::makeRecord(ThumbnailRecord::recordType, RecordID(id + "-thumb")));
    thumb.setImage(CloudAsset{writeFile(dir + "/" + id + "-thumb.jpg", "jpeg")});
    AssetRecord asset(platform::makeRecord(AssetRecord::recordType, RecordID(id + "-video")));
    asset.setResource(CloudAsset{writeFile(dir + "/" + id + ".mov", video)});
    AssetRecord preview(platform::makeRecord(AssetRecord::recordType, RecordID(id + "-preview")));
    preview.setResource(CloudAsset{writeFile(dir + "/" + id + "-preview.mov", "preview")});
    LumaveilRecord lumaveil(platform::makeRecord(LumaveilRecord::recordType, RecordID(id)));
    lumaveil.setThumbnail(platform::Reference{thumb.recordID()});
    lumaveil.setAsset(platform::Reference{asset.recordID()});
    lumaveil.setPreview(platform::Reference{preview.recordID()});
    // The digest covers the video alone, in hexadecimal. It is taken from the bytes in memory, so
    // later damage to the stored file makes it differ.
    if (hasChecksum)
        lumaveil.setChecksum(QString::fromLatin1(QCryptographicHash::hash(video, QCryptographicHash::Sha256).toHex()));
    store.save({thumb.record(), asset.record(), preview.record(), lumaveil.record()});
}

// Reports through pointers to the test's locals, which must stay alive until done is set. That
// happens last, after success and failure alike, so waiting for it is enough before reading the
// other two.
tovrani::Task<> collectDownload(tovrani::Task<DownloadResult> task, std::optional<DownloadResult>* result, std::exception_ptr* error, bool* done)
{
    try {
        *result = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

CloudKitError::Case caseOf(std::exception_ptr error)
{
    return CloudKitError::from(error).errorCase();
}

} // namespace

TEST(DownloadManagerTest, DownloadReportsGrowingProgressAndReturnsItsFiles)
{
    Store store;
    QTemporaryDir source;
    seedDownloadable(store, "lv-a", QByteArray(300000, 'v'), source.path());
    // The context carries a recognisable generation, 7, so the test can see it again in the
    // result.
    DownloadManager manager([] { return DownloadProfileContext{{"c", "e", 7, QStringLiteral("_me")}, std::nullopt}; }, store.manager);
    std::vector<double> progress;
    std::optional<DownloadResult> result;
    std::exception_ptr error;
    bool done = false;
    auto running = collectDownload(manager.download("lv-a", [&](double f) { progress.push_back(f); }), &result, &error, &done);
    // A second download of the same identifier is refused and leaves the first alone.
    std::optional<DownloadResult> second;
    std::exception_ptr secondError;
    bool secondDone = false;
    // Asked for while the first download is still under way. The refusal arrives as an error of
    // its own task, and the first one's result is checked below as if nothing had happened.
    auto refused = collectDownload(manager.download("lv-a", {}), &second, &secondError, &secondDone);
    ASSERT_TRUE(waitUntil([&] { return done && secondDone; }));
    ASSERT_TRUE(secondError);
    EXPECT_EQ(caseOf(secondError), CloudKitError::Case::operationFailed);
    if (error)
        FAIL() << qPrintable(describeError(error));
    ASSERT_TRUE(result);
    // Progress may stand still but not fall, and it has to end at 1.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(QFileInfo(result->assetURL).size(), 300000);
    EXPECT_TRUE(QFile::exists(result->thumbnailURL));
    EXPECT_TRUE(result->previewURL && QFile::exists(*result->previewURL));
    EXPECT_FALSE(result->largePreviewURL);
    EXPECT_EQ(result->profileContext.accountSession.generation, 7u);
    EXPECT_EQ(result->operation->state.value(), DownloadOperation::State::completed);
    // A completed download stays listed until its user has taken the files over and says so with
    // finishDownload.
    EXPECT_TRUE(manager.downloads.value().contains("lv-a"));
    manager.finishDownload("lv-a", result->operation);
    EXPECT_FALSE(manager.downloads.value().contains("lv-a"));
}

TEST(DownloadManagerTest, CancelLeavesNoFilesAndACorruptedAssetFailsTheChecksum)
{
    Store store;
    QTemporaryDir source;
    seedDownloadable(store, "lv-b", QByteArray(1000, 'b'), source.path());
    DownloadManager manager([] { return DownloadProfileContext{}; }, store.manager);
    const QString downloads = store.dir.path();
    // Counts media files left behind by a download. The Assets folder is excluded because the
    // store keeps its own copies there, and those are meant to remain.
    auto countDelivered = [&] {
        int n = 0;
        QDirIterator it(downloads, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains("/Assets/") && (path.endsWith(".mov") || path.endsWith(".jpg")))
                ++n;
        }
        return n;
    };
    store.database().faultInjector().setDelay(std::chrono::milliseconds(50));
    std::optional<DownloadResult> result;
    std::exception_ptr error;
    bool done = false;
    tovrani::CancellationToken token;
    auto running = collectDownload(manager.download("lv-b", {}, token), &result, &error, &done);
    // With 50 ms on each store operation, a cancel at 70 ms comes while the download is at work
    // and not before its first request.
    QTimer::singleShot(70, [&] { token.cancel(); });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    store.database().faultInjector().reset();
    ASSERT_TRUE(error);
    EXPECT_EQ(caseOf(error), CloudKitError::Case::cancelled);
    EXPECT_FALSE(manager.downloads.value().contains("lv-b"));
    EXPECT_EQ(countDelivered(), 0);

    // Damage the stored video: the checksum no longer matches.
    QDirIterator stored(downloads + "/Assets", QDir::Files);
    // The video is picked out by its size of 1000 bytes, which the tiny thumbnail and preview do
    // not have. The new content has the same length, so only the checksum can reveal the change.
    while (stored.hasNext()) {
        const QString path = stored.next();
        if (path.endsWith("lv-b.mov") || QFileInfo(path).size() == 1000)
            writeFile(path, QByteArray(1000, 'x'));
    }
    // The same locals serve the second download, so done must be lowered first, or the wait below
    // would end at once with the old outcome.
    done = false;
    error = nullptr;
    auto corrupted = collectDownload(manager.download("lv-b", {}), &result, &error, &done);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(caseOf(error), CloudKitError::Case::invalidAsset);
    EXPECT_EQ(countDelivered(), 0);
    EXPECT_FALSE(manager.downloads.value().contains("lv-b"));
}

// A record without a checksum (a peer's may carry none) downloads as it is; only a checksum that is
// there is verified.
TEST(DownloadManagerTest, ALumaveilWithoutAChecksumDownloadsUnverified)
{
    Store store;
    QTemporaryDir source;
    seedDownloadable(store, "lv-unverified", QByteArray(1000, 'u'), source.path(), false);
    DownloadManager manager([] { return DownloadProfileContext{}; }, store.manager);
    std::optional<DownloadResult> result;
    std::exception_ptr error;
    bool done = false;
    auto running = collectDownload(manager.download("lv-unverified", {}), &result, &error, &done);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    if (error)
        FAIL() << qPrintable(describeError(error));
    ASSERT_TRUE(result);
    // The seed was told to leave the checksum out. The download has to finish with the full 1000
    // bytes instead of treating the missing value as a mismatch.
    EXPECT_EQ(QFileInfo(result->assetURL).size(), 1000);
    EXPECT_EQ(result->operation->state.value(), DownloadOperation::State::completed);
}

// A lumaveil record whose thumbnail or asset reference is missing or mistyped is a damaged record, and
// the error says which field; it is no "record not found".
TEST(DownloadManagerTest, AMissingOrMistypedReferenceFieldSaysTheRecordIsDamaged)
{
    struct Case {
        const char* field;
        std::optional<platform::FieldValue> value; // nothing: the field is removed
    };
    // Three kinds of damage: the field is gone, it holds the right name but as plain text, and it
    // holds a number.
    const Case cases[] = {
        {"asset", std::nullopt},
        {"asset", platform::FieldValue(QStringLiteral("lv-d-video"))},
        {"thumbnail", platform::FieldValue(std::int64_t(7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Store store;
        QTemporaryDir source;
        seedDownloadable(store, "lv-d", QByteArray(1000, 'd'), source.path());
        // Reads the stored record, changes a single field and saves it again, so the other fields
        // stay intact and the error can only concern this one.
        auto record = await(store.database().record(platform::RecordID("lv-d")));
        record->setValue(QString::fromLatin1(c.field), c.value);
        store.save({record});
        DownloadManager manager([] { return DownloadProfileContext{}; }, store.manager);
        std::optional<DownloadResult> result;
        std::exception_ptr error;
        bool done = false;
        auto running = collectDownload(manager.download("lv-d", {}), &result, &error, &done);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(error);
        const CloudKitError mapped = CloudKitError::from(error);
        EXPECT_EQ(mapped.errorCase(), CloudKitError::Case::invalidAsset);
        // The full sentence is compared, because naming the record and the field is what sets this
        // error apart from other invalid assets.
        EXPECT_EQ(mapped.localizedDescription(),
            QStringLiteral("The record “lv-d” is damaged: its “%1” field is missing or is not a reference.").arg(QString::fromLatin1(c.field)));
    }
}

TEST(CuratedListServiceTest, EditsOfOneListObjectSaveInTurn)
{
    Store store;
    CuratedListService service(store.manager);
    // The same list object goes through all the edits below, so every save after the first starts
    // from the object the previous one left.
    auto list = await(service.createCuratedList("picks", "Picks"));
    await(service.addLumaveil("lv-1", list));
    await(service.addLumaveil("lv-2", list));
    await(service.addLumaveil("lv-1", list)); // already there: nothing saved
    await(service.addLumaveil("lv-1", list));
    await(service.updateTitle(list, "Staff picks"));
    auto fetched = await(service.fetchCuratedList("picks"));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->title(), "Staff picks");
    // lv-1 was added three times but is listed once, in its first position.
    ASSERT_EQ(fetched->lumaveils().size(), 2u);
    EXPECT_EQ(fetched->lumaveils()[1].recordID.recordName, "lv-2");
    await(service.removeLumaveil("lv-1", list));
    // Removing an entry that is not in the list completes without an error.
    await(service.removeLumaveil("lv-9", list));
    // Asks the store again instead of looking at the local object, so the check covers what was
    // really saved.
    EXPECT_FALSE(CuratedListService::contains("lv-1", *await(service.fetchCuratedList("picks"))));
    EXPECT_FALSE(await(service.fetchCuratedList("nothing")));
    EXPECT_EQ(await(service.fetchCuratedLists()).size(), 1u);
    await(service.deleteCuratedList(list));
    EXPECT_TRUE(await(service.fetchCuratedLists()).empty());
}

// ---- motion of generated clips

namespace {

// Makes an eight-second clip at one frame a second, so eight frames, and lets the filter decide
// what they show. With a key frame at each picture, no frame depends on the ones before it. An
// empty path tells the caller that ffmpeg reported failure.
QString generatedClip(const QString& dir, const QString& name, const QString& filter)
{
    const QString path = dir + "/" + name + ".mp4";
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=black:size=128x72:rate=1:duration=8", "-vf",
                                               filter, "-c:v", "libx264", "-g", "1", "-pix_fmt", "yuv420p", path});
    ffmpeg.waitForFinished(60000);
    return ffmpeg.exitCode() == 0 ? path : QString();
}

} // namespace

TEST(VideoQualityAnalyzerClips, StillClipHasNoMotionAndAFlashingClipHasFull)
{
    QTemporaryDir dir;
    const QString still = generatedClip(dir.path(), "still", "format=yuv420p");
    // The filter sets brightness by frame number: 0 on even frames and 255 on odd ones, with
    // neutral colour. Each frame is thus the opposite of its neighbour, the largest change there
    // can be.
    const QString flashing = generatedClip(dir.path(), "flashing", "geq=lum='if(mod(N,2),255,0)':cb=128:cr=128");
    ASSERT_FALSE(still.isEmpty());
    ASSERT_FALSE(flashing.isEmpty());
    EXPECT_DOUBLE_EQ(VideoQualityAnalyzer::motionFactor(still), 0.0);
    EXPECT_DOUBLE_EQ(VideoQualityAnalyzer::motionFactor(flashing), 1.0);
    const QString text = writeFile(dir.filePath("not-a-video.mp4"), "text");
    // A file that cannot be read as video is given the middle value, neither still nor moving.
    EXPECT_DOUBLE_EQ(VideoQualityAnalyzer::motionFactor(text), 0.5);
    // Images of different sizes compare at the smaller size, capped at 64.
    QImage grey(200, 50, QImage::Format_RGB32), darker(80, 120, QImage::Format_RGB32);
    grey.fill(qRgb(30, 30, 30));
    darker.fill(qRgb(15, 15, 15));
    // The two pictures are even grey at 30 and 15, so whatever size they are scaled to, the
    // difference is 15 levels on the scale up to 255.
    EXPECT_NEAR(*VideoQualityAnalyzer::frameDifference(grey, darker), 15.0, 0.01);
    // A null image gives no value, which keeps "cannot compare" apart from a difference of 0.
    EXPECT_FALSE(VideoQualityAnalyzer::frameDifference(QImage(), darker));
}

TEST(CatalogStructure, QueriesFollowCursorsAndMissingRecordsAreNormal)
{
    Store store;
    std::vector<platform::RecordPtr> records;
    for (int i = 0; i < 450; ++i) {
        CategoryRecord c(platform::makeRecord(CategoryRecord::recordType, RecordID(QStringLiteral("cat-%1").arg(i))));
        c.setIdentifier(QStringLiteral("c%1").arg(i));
        records.push_back(c.record());
    }
    LumaveilRecord kept(platform::makeRecord(LumaveilRecord::recordType, RecordID("kept")));
    ShelfSectionRecord section(platform::makeRecord(ShelfSectionRecord::recordType, RecordID("shelf")));
    // One reference points to a record that is never saved, as when a lumaveil has been deleted
    // but its shelf has not been edited yet.
    section.setLumaveils({platform::Reference{RecordID("kept")}, platform::Reference{RecordID("deleted")}});
    ShelfSectionRecord empty(platform::makeRecord(ShelfSectionRecord::recordType, RecordID("empty-shelf")));
    records.insert(records.end(), {kept.record(), section.record(), empty.record()});
    store.save(records);
    CatalogService service(store.manager);
    // More than one response of the store (400 at most): every category arrives.
    EXPECT_EQ(await(service.fetchCategories()).size(), 450u);
    // An absent catalog is an ordinary empty answer. The end of this test shows the contrast: a
    // network fault on the same call does throw.
    EXPECT_FALSE(await(service.fetchCatalog("main_discover_v2")));
    EXPECT_FALSE(service.isLoading.value());
    auto lumaveils = await(service.fetchShelfSectionLumaveils("shelf"));
    // The dangling reference is passed over, and the remaining lumaveil still arrives.
    ASSERT_EQ(lumaveils.size(), 1u);
    EXPECT_EQ(nameOf(lumaveils[0]), "kept");
    EXPECT_TRUE(await(service.fetchShelfSectionLumaveils("empty-shelf")).empty());
    store.database().faultInjector().failNextOperations(CloudError::Code::networkFailure);
    try {
        await(service.fetchCatalog("main_discover_v2"));
        ADD_FAILURE();
    } catch (const CloudKitError& error) {
        // The store's networkFailure arrives under the same case as its networkUnavailable in the
        // paging test, so callers have one case to handle.
        EXPECT_EQ(error.errorCase(), CloudKitError::Case::networkUnavailable);
    }
}

TEST(CatalogStructure, FetchDataTakesOnlySuccessfulResponses)
{
    // A tiny HTTP server on the local machine, on a port the system chooses, answers with success
    // for one path and 404 for the other.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            // The requests are short and sent to the same machine, so the handler looks for the
            // path in what has arrived and answers at once.
            const QByteArray request = socket->readAll();
            const bool missing = request.contains("GET /missing");
            const QByteArray body = missing ? "not here" : "payload";
            socket->write((missing ? QByteArray("HTTP/1.1 404 Not Found\r\n") : QByteArray("HTTP/1.1 200 OK\r\n"))
                          + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    });
    Store store;
    CatalogService service(store.manager);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    EXPECT_EQ(await(service.fetchData(QUrl(base + "/media"))), "payload");
    // The 404 answer has a body as well, and that text must not be returned as if it were media.
    EXPECT_THROW(await(service.fetchData(QUrl(base + "/missing"))), CloudKitError);
}

TEST(CatalogMediaCacheTest, OneOfTwoWaitersCancelledTheOtherGetsTheFile)
{
    QTemporaryDir dir;
    CatalogMediaCache cache;
    CountingLoader loader;
    const QString target = dir.filePath("clip.mov");
    std::vector<QString> urls;
    std::vector<std::exception_ptr> errors;
    tovrani::CancellationToken leaving;
    // Only this request carries the token; both ask for the same path and therefore wait for one
    // transfer.
    auto first = collect(cache.file(target, {}, loader.loader(), leaving), &urls, &errors);
    auto second = collect(cache.file(target, {}, loader.loader()), &urls, &errors);
    ASSERT_TRUE(waitUntil([&] { return loader.calls == 1; }));
    leaving.cancel();
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    // The request is still counted, because one waiter is left. Had the cancel stopped the shared
    // transfer, the second waiter would never get its file.
    EXPECT_EQ(cache.requestCount(), 1u);
    *loader.release = true;
    ASSERT_TRUE(waitUntil([&] { return urls.size() == 1; }));
    EXPECT_EQ(urls.front(), target);
    EXPECT_EQ(loader.calls, 1);
}

TEST(DownloadManagerTest, ADownloadOnAFullDiskSaysHowMuchSpaceItNeedsAndSucceedsOnceThereIsRoom)
{
    // The store on a disk of its own, small enough to fill.
    QTemporaryDir mountPoint;
    QProcess mount;
    // Mounting needs root, so where it fails the test is skipped and not reported as broken.
    mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=3m", "tmpfs", mountPoint.path()});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << mount.readAllStandardError().toStdString();
    // Declared after the mount point's folder, so it runs before that folder is removed. The lazy
    // option detaches the disk even while something still has a file open on it.
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint.path()}); });
    QTemporaryDir source;
    const QByteArray video(700'000, 'v');
    {
        // The inner block makes the container and the manager go out of scope before the disk is
        // unmounted.
        auto container = std::make_shared<LocalCloudContainer>(mountPoint.path());
        CloudKitManager cloud{[container] { return container; }};
        ThumbnailRecord thumb(platform::makeRecord(ThumbnailRecord::recordType, RecordID("lv-full-thumb")));
        thumb.setImage(CloudAsset{writeFile(source.filePath("t.jpg"), "jpeg")});
        AssetRecord asset(platform::makeRecord(AssetRecord::recordType, RecordID("lv-full-video")));
        asset.setResource(CloudAsset{writeFile(source.filePath("v.mov"), video)});
        LumaveilRecord lumaveil(platform::makeRecord(LumaveilRecord::recordType, RecordID("lv-full")));
        lumaveil.setThumbnail(platform::Reference{thumb.recordID()});
        lumaveil.setAsset(platform::Reference{asset.recordID()});
        lumaveil.setChecksum(QString::fromLatin1(QCryptographicHash::hash(video, QCryptographicHash::Sha256).toHex()));
        platform::ModifyRecordsOperation save;
        save.recordsToSave = {thumb.record(), asset.record(), lumaveil.record()};
        std::exception_ptr saveFailure;
        save.modifyRecordsResultBlock = [&](std::exception_ptr e) { saveFailure = e; };
        container->database->run(save);
        ASSERT_FALSE(saveFailure);

        // Everything but 200 kB taken: the video's copy cannot fit.
        struct statvfs disk {};
        ASSERT_EQ(::statvfs(QFile::encodeName(mountPoint.path()).constData(), &disk), 0);
        // Uses the blocks open to ordinary users, multiplied by the fragment size, which is the
        // unit those counts are given in.
        const qint64 freeBytes = qint64(disk.f_bavail) * qint64(disk.f_frsize);
        // Makes sure the filler below gets a sensible positive size: at least 300 kB must be free
        // so that 200 kB can be left over.
        ASSERT_GT(freeBytes, 300'000);
        const QString filler = mountPoint.filePath("filler");
        writeFile(filler, QByteArray(int(freeBytes - 200'000), 'f'));

        DownloadManager manager([] { return DownloadProfileContext{}; }, cloud);
        std::optional<DownloadResult> result;
        std::exception_ptr error;
        bool done = false;
        auto failing = collectDownload(manager.download("lv-full", {}), &result, &error, &done);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(error);
        EXPECT_EQ(caseOf(error), CloudKitError::Case::notEnoughDiskSpace);
        const QString text = describeError(error);
        // The size is written with the reader's locale, so the expected text is formatted in the
        // same way, with one decimal and units of 1000. Only the beginning is compared; what
        // follows is not fixed here.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Not enough disk space to download the lumaveil: it needs ")
                                    + QLocale().formattedDataSize(video.size(), 1, QLocale::DataSizeSIFormat)))
            << text.toStdString();
        EXPECT_FALSE(manager.downloads.value().contains("lv-full"));
        // A failed download may leave lock files but no partial media, which would go on taking up
        // the space that is already short.
        QDirIterator left(mountPoint.filePath("Downloads"), QDir::Files, QDirIterator::Subdirectories);
        while (left.hasNext()) {
            const QString path = left.next();
            EXPECT_TRUE(path.endsWith(".lock")) << path.toStdString();
        }

        // With room again the same download succeeds.
        ASSERT_TRUE(QFile::remove(filler));
        // Outcome and error are cleared for the second attempt, which uses the same manager.
        // Success shows that the failure left no entry behind to block the identifier.
        done = false;
        error = nullptr;
        auto succeeding = collectDownload(manager.download("lv-full", {}), &result, &error, &done);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        if (error)
            FAIL() << qPrintable(describeError(error));
        ASSERT_TRUE(result);
        EXPECT_EQ(QFileInfo(result->assetURL).size(), video.size());
        manager.finishDownload("lv-full", result->operation);
    }
}

TEST(DownloadManagerTest, CancelDownloadByIdentifierPublishesCancelledOnce)
{
    Store store;
    QTemporaryDir source;
    seedDownloadable(store, "lv-c", QByteArray(5000, 'c'), source.path());
    DownloadManager manager([] { return DownloadProfileContext(); }, store.manager);
    // Slows the store so that the download is still running when it is looked up and cancelled
    // below.
    store.database().faultInjector().setDelay(std::chrono::milliseconds(40));
    std::optional<DownloadResult> result;
    std::exception_ptr error;
    bool done = false;
    auto running = collectDownload(manager.download("lv-c", {}), &result, &error, &done);
    // The download is listed as soon as it is called, before the event loop has turned; at would
    // throw if it were not.
    auto operation = manager.downloads.value().at("lv-c");
    std::vector<DownloadOperation::State> states;
    auto watch = operation->state.publisher().sink([&](DownloadOperation::State s) { states.push_back(s); });
    manager.cancelDownload("lv-c");
    manager.cancelDownload("lv-c");
    manager.cancelDownload("unknown");
    // Counted before any waiting, so the state has to change within the call itself. The second
    // cancel and the one for an unknown identifier must pass without publishing anything.
    EXPECT_EQ(std::count(states.begin(), states.end(), DownloadOperation::State::cancelled), 1);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    store.database().faultInjector().reset();
    ASSERT_TRUE(error);
    EXPECT_EQ(caseOf(error), CloudKitError::Case::cancelled);
    EXPECT_EQ(operation->state.value(), DownloadOperation::State::cancelled);
    EXPECT_TRUE(manager.downloads.value().empty());
    EXPECT_EQ(DownloadOperation::stateFromRawValue("completed"), DownloadOperation::State::completed);
    // Raw values are matched with their case, and an unknown one gives no state.
    EXPECT_FALSE(DownloadOperation::stateFromRawValue("Completed"));
}

TEST(DemoCatalog, SeededStoreServesTheDiscoverCatalogAndDownloads)
{
    const QString script = QStringLiteral(LUMAVEIL_SOURCE_DIR "/scripts/seed-demo-catalog");
    const QString build = QStringLiteral(LUMAVEIL_BUILD_DIR);
    if (!QFileInfo(build + "/libexec/lumaveil/LumaveilSeedDemo").isExecutable())
        GTEST_SKIP() << "the seeding program is not built";
    Store store;
    store.database(); // open the store before the seeder writes to it, as the product would
    // Runs the real seeding script in a process of its own, with up to three minutes to finish.
    // The exit code is returned, so a caller can stop the test where a failed seed makes the rest
    // pointless.
    auto seed = [&] {
        QProcess process;
        process.start(script, {build, store.dir.path()});
        process.waitForFinished(180000);
        if (process.exitCode() != 0)
            ADD_FAILURE() << process.readAllStandardError().toStdString();
        return process.exitCode();
    };
    // Looks in the database directly and not through the service, so nothing the service may hold
    // can hide a change made by the other process.
    auto exists = [&](const QString& name) {
        bool found = false;
        platform::FetchRecordsOperation fetch({platform::RecordID(name)});
        fetch.perRecordResultBlock = [&](const platform::RecordID&, const platform::RecordResult& result) { found = result.isSuccess(); };
        fetch.fetchRecordsResultBlock = [](std::exception_ptr) {};
        store.database().run(fetch);
        return found;
    };
    // What an older seed left (written as the seeder writes, as its own user): lumaveils named after
    // their media, which links cannot name. They are replaced.
    {
        // A second database on the same folder, under the seeder's user name, so the old records
        // belong to the user who will later replace them. The enclosing block closes it before the
        // script runs.
        platform::EmbeddedCloudDatabase seeder(store.dir.path(), [] { return std::optional<QString>(QStringLiteral("_demoCatalog")); });
        platform::ModifyRecordsOperation old;
        old.recordsToSave = {platform::makeRecord(LumaveilRecord::recordType, platform::RecordID("demo-arcade")),
            platform::makeRecord(AssetRecord::recordType, platform::RecordID("demo-arcade-asset"))};
        std::exception_ptr failure;
        old.modifyRecordsResultBlock = [&](std::exception_ptr error) { failure = error; };
        seeder.run(old);
        ASSERT_FALSE(failure);
    }
    ASSERT_TRUE(exists("demo-arcade"));
    ASSERT_EQ(seed(), 0);
    EXPECT_FALSE(exists("demo-arcade"));
    EXPECT_FALSE(exists("demo-arcade-asset"));
    CatalogService service(store.manager);
    auto catalog = await(service.fetchCatalog("main_discover_v2"));
    ASSERT_TRUE(catalog);
    // Discover's own page (trending 30, calm 24, the newest 30) and a page for some interests.
    ASSERT_EQ(catalog->pages().size(), 2u);
    auto pages = await(service.fetchCatalogPages());
    ASSERT_EQ(pages.size(), 2u);
    // Collects the sizes of the shelves of each page in page order, so that one comparison covers
    // both the number of shelves and what they hold.
    std::map<QString, std::vector<size_t>> shelfSizes;
    for (const auto& page : pages)
        for (const auto& section : page.sections())
            shelfSizes[page.identifier()].push_back(await(service.fetchShelfSectionLumaveils(section.recordID.recordName)).size());
    EXPECT_EQ(shelfSizes["discover_main"], (std::vector<size_t>{30, 24, 30}));
    // Every shelf carries its lumaveils as coded catalog entries too (the pages show those), in the
    // order of its references, each with its record.
    for (const auto& page : pages) {
        for (const auto& section : page.sections()) {
            const ShelfSectionRecord shelf(await(CloudKitRequests::record(store.database(), section.recordID, CloudKitRequestPolicy::standard)));
            const std::vector<LumaveilCatalogItem> entries = shelf.decodedLumaveilItems();
            // Stops the test on a difference in length, since the loop below uses one index for
            // both lists.
            ASSERT_EQ(entries.size(), shelf.lumaveils().size()) << section.recordID.recordName.toStdString();
            for (size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(entries[i].lumaveilId, shelf.lumaveils()[i].recordID.recordName);
                EXPECT_FALSE(entries[i].thumbnailId.isEmpty());
                const auto record = entries[i].lumaveilRecord();
                ASSERT_TRUE(record) << entries[i].lumaveilId.toStdString();
                EXPECT_EQ(record->title(), entries[i].title);
            }
            // Thumbnails are published as HEIC, as the application's media cache names them.
            if (!entries.empty()) {
                const ThumbnailRecord thumbnail(
                    await(CloudKitRequests::record(store.database(), platform::RecordID(entries[0].thumbnailId), CloudKitRequestPolicy::standard)));
                ASSERT_TRUE(thumbnail.image());
                QFile image(thumbnail.image()->fileURL);
                ASSERT_TRUE(image.open(QIODevice::ReadOnly));
                // In this family of formats the file begins with a four-byte box length, followed
                // by the type "ftyp" at offset 4. A JPEG with the wrong file name would fail here.
                EXPECT_EQ(image.read(12).mid(4, 4), QByteArray("ftyp")) << thumbnail.image()->fileURL.toStdString();
            }
        }
    }
    ASSERT_FALSE(shelfSizes["discover"].empty());
    EXPECT_EQ(shelfSizes["discover"][0], 4u);
    EXPECT_EQ(await(service.fetchCategories()).size(), 12u);
    auto all = await(service.fetchLumaveilsPage(std::nullopt, 60, {}, {}, {}, {}, {}, {}, {}));
    // The request allows 60 records, so this is the size of one page and not necessarily of the
    // whole catalog.
    const size_t seeded = all.records.size();
    EXPECT_GE(seeded, 42u);
    std::set<QString> categories;
    for (const auto& r : all.records)
        categories.insert(r.categoryIdentifier().value_or(QString()));
    EXPECT_GE(categories.size(), 5u);
    // Every lumaveil has a name a link can carry, the same at every seed.
    for (const auto& r : all.records)
        EXPECT_TRUE(GalleryWallpaperLink::isValidRecordName(nameOf(r))) << nameOf(r).toStdString();
    QProcess names;
    names.start(build + "/libexec/lumaveil/LumaveilSeedDemo", {"--names"});
    ASSERT_TRUE(names.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(names.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Each line holds a name and its record name separated by a space; the loop takes the second
    // word and looks it up in the store.
    ASSERT_EQ(lines.size(), 12);
    for (const QString& line : lines)
        EXPECT_TRUE(exists(line.section(' ', 1, 1))) << line.toStdString();
    // Seeding again changes nothing.
    ASSERT_EQ(seed(), 0);
    // The same page must have the same size after a second run; seeding that added records instead
    // of replacing them could push the count up.
    EXPECT_EQ(await(service.fetchLumaveilsPage(std::nullopt, 60, {}, {}, {}, {}, {}, {}, {})).records.size(), seeded);

    DownloadManager downloads([] { return DownloadProfileContext(); }, store.manager);
    // Takes one seeded lumaveil through a real download, which proves that its references, files
    // and checksum fit together.
    auto result = await(downloads.download(nameOf(all.records.front()), {}), 60000);
    EXPECT_GT(QFileInfo(result.assetURL).size(), 0);
    EXPECT_TRUE(result.previewURL);
}

namespace {

// Stand-ins for the demo media: the seed copies the files and reads no picture of a HEIC thumbnail.
void writeDemoMedia(const QString& folder)
{
    // Writes three small files for each catalog entry. The content includes the entry's name, so
    // the files of two entries are not the same.
    for (const DemoCatalog::MediaEntry& entry : DemoCatalog::media()) {
        for (const char* suffix : {".mp4", "-preview.mp4", "-thumb.heic"})
            writeFile(folder + "/" + entry.name + QString::fromLatin1(suffix), "demo " + entry.name.toUtf8());
    }
}

QStringList suggestionsFor(platform::EmbeddedCloudDatabase& database, const QString& prefix)
{
    // Asks the way a search field does: any token beginning with the prefix, highest count first,
    // ten at most.
    platform::Query query(
        SearchIndexRecord::recordType, platform::Predicate::anyBeginsWith("tokens", prefix), {platform::SortDescriptor{"count", false}});
    const auto result = await(CloudKitRequests::records(database, query, std::nullopt, std::nullopt, 10, CloudKitRequestPolicy::metadata()));
    QStringList keywords;
    // A match may carry an error in place of a record, so those without one are passed over.
    for (const auto& [id, match] : result.matchResults)
        if (match.record)
            keywords << SearchIndexRecord(match.record).keyword();
    return keywords;
}

} // namespace

// What Browse's popularity sorts and the search field read: statistics for "this week" and "this
// month", and a keyword index; a store seeded weeks ago gets this week's statistics at the next start.
TEST(DemoCatalog, TheSeedRanksBothPopularitySortsAndIndexesItsKeywords)
{
    Store store;
    QTemporaryDir media;
    writeDemoMedia(media.path());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    CatalogTrendingService trending(store.container->database);
    // For the month, this week is compared with the one four weeks back; for the week, both
    // periods are left open and the service picks them from what is stored.
    auto ranked = [&](bool month) {
        std::optional<QString> current, previous;
        if (month) {
            current = CatalogTrendingService::weekIdentifier(0);
            previous = CatalogTrendingService::weekIdentifier(4);
        }
        return await(trending.fetchTrending(current, previous)).size();
    };

    // Seeded three weeks ago: this month's sort finds no statistics of this week.
    EXPECT_EQ(DemoCatalog::prepare(store.database(), media.path(), now.addDays(-21)), "Demo catalog written: 84 lumaveils");
    // The seed is three weeks old, so the store has no figures under the current week's label and
    // the monthly sort comes back empty.
    EXPECT_EQ(ranked(true), 0);
    // Only the first 33 characters are compared, up to the f that begins the changing part. The
    // message also shows that the catalog was not written again, just its statistics.
    EXPECT_EQ(DemoCatalog::prepare(store.database(), media.path(), now).left(33), "Demo catalog statistics written f");
    EXPECT_EQ(DemoCatalog::prepare(store.database(), media.path(), now), QString()) << "nothing more to do";
    for (bool month : {false, true}) {
        SCOPED_TRACE(month ? "this month" : "this week");
        // Every one of the 84 lumaveils has to rank in both sorts; one without growth in either
        // period would be missing.
        EXPECT_EQ(ranked(month), 84);
    }
    // Keywords and titles, most used first, by any word's beginning.
    const QStringList mand = suggestionsFor(store.database(), "mand");
    EXPECT_TRUE(mand.contains("Mandelbrot Dive")) << mand.join(", ").toStdString();
    EXPECT_TRUE(mand.contains("mandelbrot")) << mand.join(", ").toStdString();
    // The comparison includes the order: the keyword is used more often than the single title and
    // so comes first.
    EXPECT_EQ(suggestionsFor(store.database(), "colour"), QStringList({"colour", "Colour Bars"}));
}

// "Trending Now" shows what trends: its lumaveils lead this week's trending order, in the shelf's order,
// and its "Show All" is the trending listing, not the newest one.
TEST(DemoCatalog, TheTrendingShelfLeadsTheTrendingOrderAndShowsAllOfIt)
{
    Store store;
    QTemporaryDir media;
    writeDemoMedia(media.path());
    ASSERT_EQ(DemoCatalog::prepare(store.database(), media.path(), QDateTime::currentDateTimeUtc()), "Demo catalog written: 84 lumaveils");
    auto shelf = [&](const QString& name) {
        return ShelfSectionRecord(await(CloudKitRequests::record(store.database(), platform::RecordID(name), CloudKitRequestPolicy::standard)));
    };
    const ShelfSectionRecord trending = shelf("discover_trending");
    // The routes of the trending and the newest shelf must differ, or "Show All" would open the
    // same listing from both.
    EXPECT_EQ(trending.detailRoute(), QStringLiteral("/lumaveils/trending"));
    EXPECT_NE(trending.detailRoute(), shelf("discover_new").detailRoute());
    QStringList shown;
    for (const LumaveilCatalogItem& item : trending.decodedLumaveilItems())
        shown << item.lumaveilId;
    ASSERT_EQ(shown.size(), 30);
    const QStringList order = await(CatalogTrendingService(store.container->database).fetchTrending());
    ASSERT_EQ(order.size(), 84);
    // The shelf is compared with the first 30 of the 84 in the computed order, position by
    // position, so the two cannot drift apart unnoticed.
    EXPECT_EQ(order.mid(0, shown.size()), shown);
}

namespace {

// Reads one record straight from the database and waits for it. A missing record gives a null
// pointer, which the tests use to check that something is gone.
platform::RecordPtr fetched(platform::EmbeddedCloudDatabase& database, const QString& name)
{
    platform::RecordPtr record;
    platform::FetchRecordsOperation fetch({RecordID(name)});
    fetch.perRecordResultBlock = [&](const RecordID&, const platform::RecordResult& result) { record = result.record; };
    fetch.fetchRecordsResultBlock = [](std::exception_ptr) {};
    database.run(fetch);
    return record;
}

} // namespace

// A store seeded by an earlier version of the demo catalog (no seed version, its routes and keywords) is
// written again at the next start; its lumaveils keep their names, which library items refer to, and
// the keywords it indexed that the catalog no longer has go.
TEST(DemoCatalog, AnOlderSeedIsWrittenAgainUnderTheSameNames)
{
    Store store;
    QTemporaryDir media;
    writeDemoMedia(media.path());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(DemoCatalog::prepare(store.database(), media.path(), now), "Demo catalog written: 84 lumaveils");
    ASSERT_FALSE(DemoCatalog::needsSeeding(store.database()));
    // Remembered before it is overwritten below, so the test can expect the original route back
    // without repeating its text.
    const QString calmRoute = ShelfSectionRecord(fetched(store.database(), "discover_calm")).detailRoute().value_or(QString());
    ASSERT_FALSE(calmRoute.isEmpty());

    // The earlier seed: no version on its catalog, another route, a keyword no lumaveil has any more.
    platform::RecordPtr catalog = fetched(store.database(), "main_discover_v2");
    ASSERT_TRUE(catalog);
    // Setting no value removes the field. The version is what needsSeeding goes by here, since the
    // catalog itself is still present.
    catalog->setValue("demoSeedVersion", std::nullopt);
    ShelfSectionRecord calm(fetched(store.database(), "discover_calm"));
    calm.setDetailRoute("/search/calm");
    // Stands for a keyword that the present catalog lacks. Writing the new index over the old one
    // would leave it in place, so the seed has to delete it.
    SearchIndexRecord stale(platform::makeRecord(SearchIndexRecord::recordType, RecordID("search-gradient")));
    stale.setKeyword("gradient");
    stale.setTokens({"gradient"});
    stale.setCount(3);
    store.save({catalog, calm.record(), stale.record()});
    // Taken before the second seed, so the title can be compared under the same record name
    // afterwards.
    const platform::RecordPtr before = fetched(store.database(), DemoCatalog::recordName("demo-life-night"));
    ASSERT_TRUE(before);

    EXPECT_TRUE(DemoCatalog::needsSeeding(store.database()));
    EXPECT_EQ(DemoCatalog::prepare(store.database(), media.path(), now), "Demo catalog written: 84 lumaveils");
    EXPECT_FALSE(DemoCatalog::needsSeeding(store.database()));
    EXPECT_EQ(ShelfSectionRecord(fetched(store.database(), "discover_calm")).detailRoute(), calmRoute);
    EXPECT_FALSE(fetched(store.database(), "search-gradient")) << "a keyword of the older seed is still indexed";
    const platform::RecordPtr after = fetched(store.database(), DemoCatalog::recordName("demo-life-night"));
    ASSERT_TRUE(after) << "a lumaveil of the older seed lost its name";
    EXPECT_EQ(LumaveilRecord(after).title(), LumaveilRecord(before).title());
    EXPECT_EQ(DemoCatalog::prepare(store.database(), media.path(), now), QString()) << "nothing more to do";
}

// A store that needs seeding: empty, or holding a catalog of older record names; one with another
// catalog is left alone, and a seed without its media names the missing file.
TEST(DemoCatalog, OnlyAStoreWithoutACatalogIsSeeded)
{
    Store store;
    EXPECT_TRUE(DemoCatalog::needsSeeding(store.database()));
    QTemporaryDir media;
    try {
        // No media file exists yet. The seed has to find that out before it saves anything, as the
        // check after the catch expects the store still to need seeding.
        DemoCatalog::seed(store.database(), media.path(), QDateTime::currentDateTimeUtc());
        ADD_FAILURE() << "seeded without media";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("demo-test-pattern.mp4 is missing")) << error.what();
    }
    EXPECT_TRUE(DemoCatalog::needsSeeding(store.database())) << "a failed seed writes nothing";
    // Any catalog record counts, even one under a name the demo does not use, so a store with real
    // content is not touched.
    store.save({platform::makeRecord(CatalogRecord::recordType, RecordID("someone-elses"))});
    EXPECT_FALSE(DemoCatalog::needsSeeding(store.database()));
    // The media is put in place now so that the empty answer below is due to the other catalog and
    // not to missing files.
    writeDemoMedia(media.path());
    EXPECT_EQ(DemoCatalog::prepare(store.database(), media.path(), QDateTime::currentDateTimeUtc()), QString());
}
