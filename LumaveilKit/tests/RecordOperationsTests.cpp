/*
 * Checks the record operations (paged queries, chunked saves and deletes, progress reports,
 * fetches by identifier) against an embedded database in a temporary folder. The calls go through
 * a recorder that notes each operation and then passes it on, so a test can assert both the result
 * and the number and size of the requests behind it. The two static batch settings of CKDatabase
 * drive the expected numbers and are reset around each test. Seeding comes first and clears the
 * log, so the counts cover only the call under test.
 */
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/RecordOperations.h"

#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Cloud/tests/AwaitTask.h"
#include "Platform/Log/LogSink.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace lumaveil;
using namespace lumaveil::RecordOperations;
using cloudtest::await;
using platform::CloudError;

namespace {

// The embedded store, with every operation it is given written down first; a chosen modify can fail.
class RecordingDatabase : public platform::CloudDatabase {
public:
    // One logged operation. Just the fields that suit its kind are filled: resultsLimit for a
    // query, the other four for a modify. A fetch carries its kind alone, and the rest keep their
    // defaults.
    struct Entry {
        QString kind;
        int resultsLimit = 0;
        size_t saves = 0;
        size_t deletes = 0;
        bool atomic = false;
        std::optional<platform::QualityOfService> quality;
    };

    RecordingDatabase() : inner(std::make_shared<platform::EmbeddedCloudDatabase>(dir.path(), [] { return std::optional<QString>("_me"); })) {}

    // The entry is logged before the operation is passed on, because the pointers used to read it
    // are borrowed from the shared pointer that is then moved into inner.
    void add(std::shared_ptr<platform::Operation> operation) override
    {
        Entry entry;
        if (auto* query = dynamic_cast<platform::QueryOperation*>(operation.get())) {
            entry.kind = "query";
            entry.resultsLimit = query->resultsLimit;
        } else if (auto* modify = dynamic_cast<platform::ModifyRecordsOperation*>(operation.get())) {
            entry.kind = "modify";
            entry.saves = modify->recordsToSave.size();
            entry.deletes = modify->recordIDsToDelete.size();
            entry.atomic = modify->isAtomic;
            entry.quality = modify->qualityOfService;
            // The && short-circuits, so modifyCount advances only while failModifyNumber is set.
            // Setting failModifyNumber to the current modifyCount therefore fails the very next
            // modify and lets later ones through.
            if (failModifyNumber && *failModifyNumber == modifyCount++) {
                log.push_back(entry);
                // The failure is reported straight to the result block and inner never sees the
                // operation, so a failed chunk stores nothing.
                modify->modifyRecordsResultBlock(std::make_exception_ptr(CloudError(CloudError::Code::serviceUnavailable)));
                return;
            }
        } else {
            // Whatever is neither a query nor a modify counts as a fetch.
            entry.kind = "fetch";
        }
        log.push_back(entry);
        inner->add(std::move(operation));
    }

    std::vector<Entry> entries(const QString& kind) const
    {
        std::vector<Entry> out;
        for (const auto& e : log)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    // Must stay declared before inner: members are built in declaration order, and the constructor
    // hands dir.path() to inner. It also keeps the folder in existence until inner is gone.
    QTemporaryDir dir;
    std::shared_ptr<platform::EmbeddedCloudDatabase> inner;
    std::vector<Entry> log;
    std::optional<int> failModifyNumber;
    int modifyCount = 0;
};

// Names and titles are padded to four digits so that sorting them as text gives numeric order:
// "List 0099" comes before "List 0100".
std::vector<RecordPtr> curatedLists(int count)
{
    std::vector<RecordPtr> records;
    for (int i = 0; i < count; ++i) {
        auto list = makeModel<CuratedListRecord>(QStringLiteral("list-%1").arg(i, 4, 10, QLatin1Char('0')));
        list.setTitle(QStringLiteral("List %1").arg(i, 4, 10, QLatin1Char('0')));
        records.push_back(list.record());
    }
    return records;
}

class RecordOperationsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // These are statics shared by the whole process. A test that changes them would alter the
        // page counts of later tests if they were not set back here and in TearDown.
        CKDatabase::batchLimit = 400;
        CKDatabase::defaultBatchSize = 100;
        db = std::make_shared<RecordingDatabase>();
    }
    void TearDown() override
    {
        CKDatabase::batchLimit = 400;
        CKDatabase::defaultBatchSize = 100;
    }
    // Clearing the log afterwards keeps the saves done here out of the counts a test makes.
    void seed(int count)
    {
        await(modifyAllRecords(*db, curatedLists(count), std::nullopt));
        db->log.clear();
    }
    static platform::Query lists() { return platform::Query(CuratedListRecord::recordType, platform::Predicate::truePredicate(), {{"title", true}}); }

    std::shared_ptr<RecordingDatabase> db;
};

} // namespace

TEST_F(RecordOperationsTest, FirstPageLimitsAreCapped)
{
    seed(150);
    // Pairs of requested limit and limit expected in the query. No limit falls back to the default
    // of 100, 1 passes unchanged, and 1000 is cut to batchLimit, 400. With 150 records stored, the
    // results are 100, 1 and 150.
    const std::vector<std::pair<std::optional<int>, int>> limits = {{std::nullopt, 100}, {1, 1}, {1000, 400}};
    for (const auto& [limit, asked] : limits) {
        db->log.clear();
        const auto records = await(fetchRecords(*db, lists(), limit));
        ASSERT_EQ(db->entries("query").size(), 1u) << "only the first page is read";
        EXPECT_EQ(db->entries("query")[0].resultsLimit, asked);
        EXPECT_EQ(int(records.size()), std::min(asked, 150));
    }
    // The cap also applies to queryRecords and is read at call time: asking for 50 under a limit
    // of 20 yields 20.
    CKDatabase::batchLimit = 20;
    db->log.clear();
    EXPECT_EQ(await(queryRecords(*db, lists(), 50)).size(), 20u);
    CKDatabase::batchLimit = 400;
    CKDatabase::defaultBatchSize = 50;
    db->log.clear();
    await(fetchRecords(*db, lists()));
    EXPECT_EQ(db->entries("query")[0].resultsLimit, 50);
}

TEST_F(RecordOperationsTest, AllPagesInOrderAndFailedRecordsAreLogged)
{
    seed(250);
    // The fault stays in place for the rest of the test, so the last fetch also returns 249
    // records.
    db->inner->faultInjector().failRecord("list-0007", CloudError::Code::zoneBusy);
    platform::ScopedLogCapture capture;
    const auto records = await(fetchAllRecords(*db, lists(), std::nullopt));
    // 250 records in pages of 100 take three queries: 100, 100 and 50. The failing record is left
    // out of the result without ending the paging, hence 249.
    EXPECT_EQ(db->entries("query").size(), 3u);
    ASSERT_EQ(records.size(), 249u);
    EXPECT_EQ(records.front()->recordID().recordName, "list-0000");
    EXPECT_EQ(records.back()->recordID().recordName, "list-0249");
    int warnings = 0;
    for (const auto& r : capture.records())
        warnings += r.priority == platform::LogPriority::warning && r.message.contains("Error fetching record: ") ? 1 : 0;
    EXPECT_EQ(warnings, 1);

    int seen = 0;
    // The prefix "List 01" matches "List 0100" to "List 0199", which is 100 records read in pages
    // of 10. The failing record 0007 lies outside that range and does not lower the count.
    await(processAllRecords<CuratedListRecord>(
        *db, platform::Predicate::beginsWith("title", "List 01"), QStringList{"title"}, 10, [&](const CuratedListRecord& list) {
            ++seen;
            EXPECT_TRUE(list.title().startsWith("List 01"));
        }));
    EXPECT_EQ(seen, 100);
    EXPECT_EQ(await(fetchAllRecords<CuratedListRecord>(*db)).size(), 249u);
}

TEST_F(RecordOperationsTest, ModifyRunsChunksInOrderAndStopsAtTheFirstFailure)
{
    auto records = curatedLists(150);
    std::vector<RecordID> deletions;
    for (int i = 0; i < 30; ++i)
        deletions.push_back(records[size_t(i)]->recordID());
    await(modifyAllRecords(*db, records, std::nullopt));
    db->log.clear();
    await(modifyAllRecords(*db, std::nullopt, deletions));
    // With neither saves nor deletes, no operation is sent, so the log still holds just the delete
    // from the call before.
    await(modifyAllRecords(*db, std::nullopt, std::nullopt));
    ASSERT_EQ(db->entries("modify").size(), 1u);
    EXPECT_EQ(db->entries("modify")[0].deletes, 30u);
    EXPECT_TRUE(db->entries("modify")[0].atomic);
    EXPECT_EQ(await(fetchAllRecords(*db, lists(), std::nullopt)).size(), 120u);

    db->log.clear();
    // Arms the recorder for the next modify, the first of the two save chunks (100 and 50) that
    // the 150 records need.
    db->failModifyNumber = db->modifyCount;
    try {
        await(modifyAllRecords(*db, curatedLists(150), deletions));
        FAIL() << "expected the chunk's failure";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), CloudError::Code::serviceUnavailable);
    }
    EXPECT_EQ(db->entries("modify").size(), 1u) << "later chunks and the deletes are not attempted";
}

TEST_F(RecordOperationsTest, ProgressOfChunkedSavesEndsAtOne)
{
    std::vector<double> reports;
    await(modifyAllRecordsWithProgress(
        *db, curatedLists(250), platform::QualityOfService::userInitiated, [&](double fraction) { reports.push_back(fraction); }));
    const auto modifies = db->entries("modify");
    // Saves are split by the default batch size: 250 records become chunks of 100, 100 and 50.
    ASSERT_EQ(modifies.size(), 3u);
    EXPECT_EQ(modifies[2].saves, 50u);
    for (const auto& m : modifies)
        EXPECT_EQ(m.quality, platform::QualityOfService::userInitiated);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_DOUBLE_EQ(reports.back(), 1.0);
    // Chunks weigh the same whatever their size. After 100 of 250 records the value is one of
    // three chunks, 1/3, and not 100/250 = 0.4.
    EXPECT_NEAR(reports[99], 1.0 / 3.0, 1e-9); // the first chunk's last record

    reports.clear();
    db->log.clear();
    // Nothing to save means no operation and no report at all, not even a final 1.0.
    await(modifyAllRecordsWithProgress(*db, std::nullopt, std::nullopt, [&](double f) { reports.push_back(f); }));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(db->log.empty());
}

TEST_F(RecordOperationsTest, FetchByIdentifiersUsesCappedBatches)
{
    seed(250);
    std::vector<RecordID> ids;
    // Identifiers are requested in descending order, so a result that starts with list-0249
    // follows the request and not the store's title order.
    for (int i = 249; i >= 0; --i)
        ids.emplace_back(QStringLiteral("list-%1").arg(i, 4, 10, QLatin1Char('0')));
    double last = 0;
    // The batch size of 1000 is cut to 400, which still holds all 250 identifiers, so one fetch is
    // enough.
    const auto records = await(fetchAllRecordsWithProgress(*db, ids, 1000, CloudKitRequestPolicy::standard, [&](double f) { last = f; }));
    EXPECT_EQ(db->entries("fetch").size(), 1u) << "a batch holds at most batchLimit identifiers";
    ASSERT_EQ(records.size(), 250u);
    EXPECT_EQ(records.front()->recordID(), ids.front());
    EXPECT_DOUBLE_EQ(last, 1.0);

    // One unknown identifier among 251 fails the whole call, with a CloudKitError and not a
    // shortened result. An empty progress callback is accepted.
    ids.emplace_back("missing");
    try {
        await(fetchAllRecordsWithProgress(*db, ids, std::nullopt, CloudKitRequestPolicy::standard, {}));
        FAIL() << "expected recordNotFound";
    } catch (const CloudKitError& error) {
        EXPECT_EQ(error.errorCase(), CloudKitError::Case::recordNotFound);
    }
}
