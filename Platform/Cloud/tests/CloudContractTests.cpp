// The contract of the cloud record service. Every backend must pass these; a backend joins the suite by
// adding its harness to ContractBackends.

#include "Platform/Cloud/CloudContainer.h"
#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Platform/Cloud/RecordCoding.h"
#include "Platform/Cloud/tests/AwaitTask.h"
#include "Platform/Defaults/UserDefaults.h"

#include <gtest/gtest.h>
#include <QDir>
#include <atomic>
#include <mutex>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QEventLoop>

#include <SQLiteCpp/SQLiteCpp.h>

#include <set>

#include <csignal>
#include <cstdio>

using namespace platform;

namespace {

using cloudtest::await;
using cloudtest::waitUntil;

// What a backend's harness gives the suite: the signed-in user's container and another user's
// container on the same service.
std::shared_ptr<CloudAccountSettings> settingsIn(const QString& folder)
{
    // The account lives in the defaults under this folder, so two containers given different
    // folders have different users even when they share one store.
    return std::make_shared<DefaultsCloudAccountSettings>(std::make_shared<UserDefaults>(QStringLiteral("com.tovrani.Lumaveil"), folder));
}

// Both containers open the same store root under the same identifier and differ only in their
// settings folders, which makes them two users of one service. The temporary folder is declared
// first, so it is destroyed last, after the harness has let go of both containers.
struct EmbeddedHarness {
    QTemporaryDir dir;
    std::shared_ptr<EmbeddedCloudContainer> container;
    std::shared_ptr<EmbeddedCloudContainer> otherUser;

    EmbeddedHarness()
    {
        const QString root = dir.path() + QStringLiteral("/store");
        container = std::make_shared<EmbeddedCloudContainer>(QStringLiteral("iCloud.test"), root, settingsIn(dir.path() + "/a"));
        otherUser = std::make_shared<EmbeddedCloudContainer>(QStringLiteral("iCloud.test"), root, settingsIn(dir.path() + "/b"));
    }
    QString scratchPath() const { return dir.path(); }
};

// Makes CloudError the type expected by default, so a test names a type only when it waits for
// another one, such as NetworkError. The qualified call inside is needed to reach the helper of
// the same name.
template <typename E = CloudError, typename T>
E awaitFailure(tovrani::Task<T> task)
{
    return cloudtest::awaitFailure<E>(std::move(task));
}

// Builds a record that has never been saved. It has no change tag from the store, so saving it
// creates the record, and fails as a conflict where the name is already taken.
RecordPtr item(const QString& name, std::int64_t rank, QStringList tokens = {}, QString category = QStringLiteral("anime"))
{
    auto record = makeRecord(QStringLiteral("Item"), RecordID(name));
    record->setValue(QStringLiteral("rank"), FieldValue(rank));
    record->setValue(QStringLiteral("tokens"), FieldValue(tokens));
    record->setValue(QStringLiteral("category"), FieldValue(category));
    return record;
}

// Takes the id of each match without looking at whether its result holds a record or an error.
// Going through a set drops the order, so it suits checks of which records match, not of how they
// are sorted.
std::set<QString> names(const QueryResult& result)
{
    std::set<QString> out;
    for (const auto& [id, r] : result.matchResults)
        out.insert(id.recordName);
    return out;
}

} // namespace

// The test framework builds a new fixture, and with it a new harness and an empty store, for each
// test, so record names may be reused between tests. The base class depends on the template
// parameter, which is why the tests reach its members through this.
template <typename Harness>
class CloudContractTest : public testing::Test {
protected:
    Harness harness;
    CloudDatabase& db() { return *harness.container->publicCloudDatabase(); }
    CloudDatabase& otherDB() { return *harness.otherUser->publicCloudDatabase(); }
    // Saves one record after the other, each awaited before the next begins. A failing save throws
    // out of the helper and the records after it are not saved.
    void saveAll(const std::vector<RecordPtr>& records)
    {
        for (const auto& record : records)
            await(db().save(record));
    }
    // Asks for the first page only. The predicate test relies on limit 0 to bring all its matches
    // at once; a test that passes a limit has to follow the cursor itself.
    QueryResult query(Predicate predicate, std::vector<SortDescriptor> sorts = {}, int limit = 0)
    {
        return await(db().records(Query{QStringLiteral("Item"), std::move(predicate), std::move(sorts)}, std::nullopt, std::nullopt, limit));
    }
};

using ContractBackends = testing::Types<EmbeddedHarness>;
TYPED_TEST_SUITE(CloudContractTest, ContractBackends);

TYPED_TEST(CloudContractTest, SavedRecordComesBackWithEveryFieldKindAndSystemFields)
{
    auto record = makeRecord(QStringLiteral("Item"), RecordID(QStringLiteral("one")));
    // The odd 123 ms show whether a date keeps its milliseconds; a store that rounded to whole
    // seconds would fail the comparison of the fields.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    record->setValue("text", FieldValue(QStringLiteral("héllo")));
    // Two to the power of 40 does not fit in 32 bits, so an integer cut short on its way through
    // the store would be noticed.
    record->setValue("integer", FieldValue(std::int64_t(1) << 40));
    record->setValue("real", FieldValue(2.5));
    // The binary form has no tag for a flag, so what comes back must compare equal to the flag in
    // whatever form it was stored.
    record->setValue("flag", FieldValue(true));
    // The length is given because the data begins with a zero byte; taken as a C string it would
    // be empty.
    record->setValue("bytes", FieldValue(QByteArray("\0\1\2", 3)));
    record->setValue("date", FieldValue(when));
    record->setValue("ref", FieldValue(Reference{RecordID(QStringLiteral("other"))}));
    record->setValue("refs", FieldValue(std::vector<Reference>{Reference{RecordID("a")}, Reference{RecordID("b")}}));
    record->setValue("list", FieldValue(QStringList{"x", "y"}));

    auto saved = await(this->db().save(record));
    ASSERT_TRUE(saved->recordChangeTag().has_value());
    auto fetched = await(this->db().record(RecordID(QStringLiteral("one"))));
    EXPECT_EQ(fetched->fields(), record->fields());
    EXPECT_EQ(fetched->recordType(), QStringLiteral("Item"));
    EXPECT_EQ(fetched->recordChangeTag(), saved->recordChangeTag());
    ASSERT_TRUE(fetched->creationDate().has_value());
    // The creation date is set by the store during the save, so it is compared with the clock,
    // with up to 60 seconds allowed in either direction.
    EXPECT_LE(qAbs(fetched->creationDate()->secsTo(QDateTime::currentDateTimeUtc())), 60);
    // To its own creator a record shows the placeholder name, not the account's real record name.
    EXPECT_EQ(fetched->creatorUserRecordID(), RecordID(currentUserDefaultName));
    // Filling a fetched record with its stored fields must not count as changing it.
    EXPECT_TRUE(fetched->changedKeys().isEmpty());

    await(this->db().deleteRecord(RecordID(QStringLiteral("one"))));
    EXPECT_EQ(awaitFailure(this->db().record(RecordID(QStringLiteral("one")))).code(), CloudError::Code::unknownItem);
}

TYPED_TEST(CloudContractTest, StaleChangeTagFailsWithTheServerRecord)
{
    this->saveAll({item("r", 1)});
    // Two separate copies of the same stored state, both with the same change tag. Saving the
    // first moves the stored tag on, which leaves the second one stale.
    auto first = await(this->db().record(RecordID("r")));
    auto second = await(this->db().record(RecordID("r")));
    first->setValue("rank", FieldValue(2));
    await(this->db().save(first));

    second->setValue("rank", FieldValue(3));
    const auto conflict = awaitFailure(this->db().save(second));
    EXPECT_EQ(conflict.code(), CloudError::Code::serverRecordChanged);
    ASSERT_TRUE(conflict.serverRecord());
    // The error carries what the store holds, rank 2 from the first save, and not the rejected 3.
    EXPECT_EQ(*conflict.serverRecord()->value("rank")->template get<std::int64_t>(), 2);

    // Re-applying the change to the server's record succeeds.
    auto server = conflict.serverRecord();
    // The server's record carries the current tag, so the same change that failed on the stale
    // copy is accepted on this one.
    server->setValue("rank", FieldValue(3));
    await(this->db().save(server));
    EXPECT_EQ(*await(this->db().record(RecordID("r")))->value("rank")->template get<std::int64_t>(), 3);

    // A new record under a taken name conflicts too.
    EXPECT_EQ(awaitFailure(this->db().save(item("r", 9))).code(), CloudError::Code::serverRecordChanged);
}

TYPED_TEST(CloudContractTest, UnknownItemsAreReportedPerRecord)
{
    this->saveAll({item("here", 1)});
    // Deleting a single missing record fails the task itself, while a fetch of several succeeds as
    // a task and carries an error for the missing id alone.
    EXPECT_EQ(awaitFailure(this->db().deleteRecord(RecordID("gone"))).code(), CloudError::Code::unknownItem);
    auto results = await(this->db().records(std::vector<RecordID>{RecordID("here"), RecordID("gone")}));
    // Checked before the lookups, since the index operator of a map adds an entry for a key it
    // lacks and would hide that an id had not been reported.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[RecordID("here")].isSuccess());
    ASSERT_FALSE(results[RecordID("gone")].isSuccess());
    try {
        std::rethrow_exception(results[RecordID("gone")].error);
    } catch (const CloudError& error) {
        EXPECT_EQ(error.code(), CloudError::Code::unknownItem);
    }
}

TYPED_TEST(CloudContractTest, CreatorIsThePlaceholderOnlyForItsOwnUser)
{
    this->saveAll({item("mine", 1)});
    // The real name has to be asked of the owner's container; the owner's own view of the record
    // shows only the placeholder.
    const auto ownerName = await(this->harness.container->userRecordID()).recordName;
    auto seenByOther = await(this->otherDB().record(RecordID("mine")));
    EXPECT_EQ(seenByOther->creatorUserRecordID(), RecordID(ownerName));
    EXPECT_NE(ownerName, currentUserDefaultName);

    // This copy was just fetched and its tag is current, so the refusal can come only from who is
    // saving, not from a conflict.
    seenByOther->setValue("rank", FieldValue(5));
    EXPECT_EQ(awaitFailure(this->otherDB().save(seenByOther)).code(), CloudError::Code::permissionFailure);
    EXPECT_EQ(awaitFailure(this->otherDB().deleteRecord(RecordID("mine"))).code(), CloudError::Code::permissionFailure);
}

TYPED_TEST(CloudContractTest, CursorPagesFollowTheSortOrder)
{
    std::vector<RecordPtr> records;
    for (int i = 0; i < 25; ++i)
        records.push_back(item(QStringLiteral("p%1").arg(i), (i * 7) % 25));
    this->saveAll(records);

    std::vector<std::int64_t> ranks;
    std::vector<size_t> pageSizes;
    auto page = this->query(Predicate::truePredicate(), {SortDescriptor{"rank", false}}, 10);
    while (true) {
        pageSizes.push_back(page.matchResults.size());
        for (const auto& [id, result] : page.matchResults)
            ranks.push_back(*result.record->value("rank")->template get<std::int64_t>());
        // The missing cursor is the only sign of the last page; a page's size is not used to
        // decide it.
        if (!page.cursor)
            break;
        page = await(this->db().records(*page.cursor, std::nullopt, 10));
    }
    // 25 records in pages of 10 make 10, 10 and 5, with no empty page after the last.
    EXPECT_EQ(pageSizes, (std::vector<size_t>{10, 10, 5}));
    ASSERT_EQ(ranks.size(), 25u);
    // Descending ranks without gaps: the first is 24, the last 24 - 24 = 0. The size was asserted
    // above, so the unsigned subtraction cannot wrap.
    for (size_t i = 0; i < ranks.size(); ++i)
        EXPECT_EQ(ranks[i], std::int64_t(24 - i));
}

TYPED_TEST(CloudContractTest, CursorPagesNeitherRepeatNorSkipWhenRecordsChangeBetweenPages)
{
    // One sort order and a rank that puts a newly saved record ahead of all the others under that
    // order.
    struct Case {
        std::vector<SortDescriptor> sorts;
        std::int64_t frontRank; // a rank that sorts before every stored one
    };
    // Stored ranks run from 0 to 4, so 100 comes first when descending and -100 when ascending.
    // With the category sorted first, 100 is even and falls into category "a", at the very front.
    // By creation date the newest lead whatever their rank, and without sorts the name decides:
    // "new-a" comes before "p00".
    const Case cases[] = {
        {{SortDescriptor{"rank", false}}, 100},
        {{SortDescriptor{"rank", true}}, -100},
        {{SortDescriptor{"creationDate", false}}, 0},
        {{SortDescriptor{"category", true}, SortDescriptor{"rank", false}}, 100},
        {{}, 0},
    };
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(caseNumber);
        // The cases share one store, so each has its own record type and puts it in front of its
        // record names; otherwise the second case would collide with the records of the first.
        const QString type = QStringLiteral("Keyset%1").arg(caseNumber++);
        auto record = [&](const QString& name, std::optional<std::int64_t> rank) {
            auto r = makeRecord(type, RecordID(type + name));
            if (rank) // ties and missing values both need the record name to order them
                r->setValue("rank", FieldValue(*rank));
            // Odd ranks get "b", even and missing ones "a": rank 3 gives "b", rank 4 gives "a".
            // Each category thus holds several ranks, and the second sort key has work to do.
            r->setValue("category", FieldValue(rank && *rank % 2 ? QStringLiteral("b") : QStringLiteral("a")));
            return r;
        };
        // The first 20 records share the ranks 0 to 4, four records to each, and the last five
        // have none. Names are padded to two digits, p07 before p10, so that their text order is
        // also their number order.
        for (int i = 0; i < 25; ++i)
            await(this->db().save(
                record(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')), i < 20 ? std::optional<std::int64_t>(i % 5) : std::nullopt)));
        const Query query{type, Predicate::truePredicate(), c.sorts};
        // The order of one unpaged query, taken before anything changes, is the yardstick for the
        // pages. The type prefix is cut off to keep failure output short.
        std::vector<std::string> expected;
        for (const auto& [id, result] : await(this->db().records(query)).matchResults)
            expected.push_back(id.recordName.mid(type.size()).toStdString());
        ASSERT_EQ(expected.size(), 25u);

        auto page = await(this->db().records(query, std::nullopt, std::nullopt, 10));
        std::vector<std::string> seen;
        for (const auto& [id, result] : page.matchResults)
            seen.push_back(id.recordName.mid(type.size()).toStdString());
        // Between pages: a record already shown goes away and two arrive that sort before the page's end
        // (the newest first; unsorted pages follow the record names).
        await(this->db().deleteRecord(RecordID(type + QString::fromStdString(seen.front()))));
        // One record gone from the front and two added move the rest one place back. A cursor that
        // merely counted would go on at position 10 and find there the record that had been at
        // position 9, showing it twice.
        await(this->db().save(record(QStringLiteral("new-a"), c.frontRank)));
        await(this->db().save(record(QStringLiteral("new-b"), c.frontRank)));
        while (page.cursor) {
            page = await(this->db().records(*page.cursor, std::nullopt, 10));
            for (const auto& [id, result] : page.matchResults)
                seen.push_back(id.recordName.mid(type.size()).toStdString());
        }
        // The deleted record stays in the list because its page had already been read, and the two
        // new ones are absent because they sort before the place where reading went on.
        EXPECT_EQ(seen, expected);
    }
    // A cursor whose token this store did not make is refused, not read as a position.
    const QueryCursor forged(std::make_shared<const Query>(Query{QStringLiteral("Keyset0")}), std::nullopt, R"({"offset":10})");
    EXPECT_EQ(awaitFailure(this->db().records(forged)).code(), CloudError::Code::invalidArguments);
}

TYPED_TEST(CloudContractTest, DesiredKeysLimitTheFields)
{
    this->saveAll({item("k", 4, {"a"})});
    auto result = await(this->db().records(Query{"Item"}, std::nullopt, QStringList{"rank"}));
    ASSERT_EQ(result.matchResults.size(), 1u);
    // Fields that were not asked for are absent from the record altogether, not present with an
    // empty value.
    EXPECT_EQ(result.matchResults[0].second.record->allKeys(), QStringList{"rank"});
    // An empty list of keys means no fields at all, unlike no list, which brings them all. The
    // record itself is still found.
    auto fetched = await(this->db().records(std::vector<RecordID>{RecordID("k")}, QStringList{}));
    EXPECT_TRUE(fetched[RecordID("k")].record->allKeys().isEmpty());
}

TYPED_TEST(CloudContractTest, EveryPredicateFormSelectsTheRightRecords)
{
    // Record d has the highest rank and a token of its own, so the comparisons and the token
    // predicates can each pick it out.
    auto dated = item("d", 50, {"zeta"}, "music");
    // Records e and f are near twins for the literal text cases. If % or _ acted as a wildcard,
    // "50%" would also match "50xoff" and "a_" would also match "axb". In the strings themselves e
    // holds one backslash and f two.
    this->saveAll({item("a", 1, {"red", "rose"}), item("b", 2, {"blue"}, "music"), item("c", 3, {}, "gaming"), dated,
        item("e", 7, {"50%off", "a_b", "c\\d"}, "other"), item("f", 8, {"50xoff", "axb", "c\\\\d", "cXd"}, "other")});
    // A record of another type with rank 1, as record a has. It must stay out of all the results,
    // which ask for type Item.
    auto other = makeRecord("Other", RecordID("x"));
    other->setValue("rank", FieldValue(1));
    this->saveAll({other});

    using P = Predicate;
    using Op = Predicate::Operator;
    // The label is printed when a case fails, since the predicate itself does not say which case
    // it was.
    struct Case {
        const char* label;
        Predicate predicate;
        std::set<QString> expected;
    };
    // Some cases turn on one detail. "greater" compares whole ranks with 7.5, so 7 is out and 8 is
    // in. "and" needs a rank above 7, which leaves f (8) and drops e (7). "not" negates a prefix
    // that each token has, so only c, with no tokens, remains. "double backslash" looks for c and
    // two backslashes, which f alone has.
    const std::vector<Case> cases = {
        {"true", P::truePredicate(), {"a", "b", "c", "d", "e", "f"}},
        {"equal", P::equal("category", "music"), {"b", "d"}},
        {"not equal", P::compare("category", Op::notEqual, "music"), {"a", "c", "e", "f"}},
        {"less", P::compare("rank", Op::less, FieldValue(3)), {"a", "b"}},
        {"less or equal", P::compare("rank", Op::lessOrEqual, FieldValue(3)), {"a", "b", "c"}},
        {"greater", P::compare("rank", Op::greater, FieldValue(7.5)), {"d", "f"}},
        {"greater or equal", P::compare("rank", Op::greaterOrEqual, FieldValue(7)), {"d", "e", "f"}},
        {"number never equals text", P::equal("category", FieldValue(1)), {}},
        {"in", P::in("category", FieldList{"gaming", "other"}), {"c", "e", "f"}},
        {"in empty", P::in("category", FieldList{}), {}},
        {"begins with", P::beginsWith("category", "mu"), {"b", "d"}},
        {"begins with is case-sensitive", P::beginsWith("category", "Mu"), {}},
        {"any equal", P::anyCompare("tokens", Op::equal, "blue"), {"b"}},
        {"any in", P::anyIn("tokens", FieldList{"rose", "zeta"}), {"a", "d"}},
        {"any begins with", P::anyBeginsWith("tokens", "r"), {"a"}},
        {"percent is literal", P::anyBeginsWith("tokens", "50%"), {"e"}},
        {"underscore is literal", P::anyBeginsWith("tokens", "a_"), {"e"}},
        {"backslash is literal", P::anyBeginsWith("tokens", "c\\d"), {"e"}},
        {"double backslash", P::anyBeginsWith("tokens", "c\\\\"), {"f"}},
        {"and", P::allOf({P::equal("category", "other"), P::compare("rank", Op::greater, FieldValue(7))}), {"f"}},
        {"or", P::anyOf({P::equal("category", "gaming"), P::compare("rank", Op::equal, FieldValue(1))}), {"a", "c"}},
        {"not", P::negation(P::anyBeginsWith("tokens", "")), {"c"}},
        {"record id", P::equal("recordID", FieldValue(Reference{RecordID("b")})), {"b"}},
        {"creation date", P::compare("creationDate", Op::lessOrEqual, FieldValue(QDateTime::currentDateTimeUtc().addSecs(60))),
            {"a", "b", "c", "d", "e", "f"}},
        {"quote in text is data", P::equal("category", "x' OR 1=1 --"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(this->query(c.predicate)), c.expected) << c.label;
}

TYPED_TEST(CloudContractTest, AssetsAreCopiedInAndHandedOutAsOwnedFiles)
{
    const QString source = this->harness.scratchPath() + "/clip.mov";
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100'000, 'v'));
    }
    auto record = makeRecord("Asset", RecordID("media"));
    record->setValue("resource", FieldValue(CloudAsset{source}));
    await(this->db().save(record));
    // With the source gone, the later fetch can succeed only from a copy that the save made.
    QFile::remove(source);

    auto first = await(this->db().record(RecordID("media")));
    const QString handed = first->value("resource")->template get<CloudAsset>()->fileURL;
    QFile file(handed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(100'000, 'v'));
    // Closed before the removal, so that no handle of the test still holds the file.
    file.close();
    ASSERT_TRUE(QFile::remove(handed)); // the caller owns it

    // Each fetch hands out a file of its own: removing the first one touched neither the stored
    // asset nor the second copy.
    auto second = await(this->db().record(RecordID("media")));
    EXPECT_TRUE(QFile::exists(second->value("resource")->template get<CloudAsset>()->fileURL));

    // A path without a file fails the save itself, so no record is stored that points to a missing
    // asset.
    auto missing = makeRecord("Asset", RecordID("broken"));
    missing->setValue("resource", FieldValue(CloudAsset{this->harness.scratchPath() + "/nothing.mov"}));
    EXPECT_EQ(awaitFailure(this->db().save(missing)).code(), CloudError::Code::assetFileNotFound);
}

TYPED_TEST(CloudContractTest, AtomicModifyIsAllOrNothing)
{
    this->saveAll({item("taken", 1)});
    auto operation = std::make_shared<ModifyRecordsOperation>();
    // The first record could be saved on its own; the second is new under a taken name and
    // conflicts. With the good one in front, the batch has to take back a write that went well.
    operation->recordsToSave = {item("fresh", 1), item("taken", 2)};
    std::map<QString, CloudError::Code> codes;
    std::exception_ptr final;
    bool done = false;
    // Called for each record with its own result; only failures are kept, as a code under the
    // record's name.
    operation->perRecordSaveBlock = [&](const RecordID& id, const RecordResult& result) {
        if (result.error) {
            try {
                std::rethrow_exception(result.error);
            } catch (const CloudError& e) {
                codes[id.recordName] = e.code();
            }
        }
    };
    operation->modifyRecordsResultBlock = [&](std::exception_ptr error) {
        final = error;
        done = true;
    };
    this->db().add(operation);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The record that was not at fault is told that the batch failed, so the real cause can be
    // found at the one with the other code.
    EXPECT_EQ(codes["fresh"], CloudError::Code::batchRequestFailed);
    EXPECT_EQ(codes["taken"], CloudError::Code::serverRecordChanged);
    ASSERT_TRUE(final);
    // The report alone does not prove the rollback, so the store is asked as well.
    EXPECT_EQ(awaitFailure(this->db().record(RecordID("fresh"))).code(), CloudError::Code::unknownItem);
}

// Embedded backend only -------------------------------------------------------------------------------

class EmbeddedCloudTest : public testing::Test {
protected:
    EmbeddedHarness harness;
    // The concrete database type, which adds what the contract does not have: the fault injector,
    // the root path and running an operation directly.
    EmbeddedCloudDatabase& db() { return *harness.container->embeddedDatabase(); }
};

TEST_F(EmbeddedCloudTest, FaultInjectionForcesErrorsConflictsAndDelays)
{
    // Fails exactly one operation and attaches a retry delay of 3 seconds. The same save succeeds
    // right after, which also shows that the failed one had stored nothing under "a".
    db().faultInjector().failNextOperations(CloudError::Code::requestRateLimited, 1, 3.0);
    const auto limited = awaitFailure(db().save(item("a", 1)));
    EXPECT_EQ(limited.code(), CloudError::Code::requestRateLimited);
    EXPECT_EQ(limited.retryAfterSeconds(), 3.0);
    await(db().save(item("a", 1)));

    // The conflict is forced although the fetched tag is current, and it is used up by one save:
    // the same object goes through on the second try.
    db().faultInjector().forceConflict("a");
    auto fresh = await(db().record(RecordID("a")));
    fresh->setValue("rank", FieldValue(2));
    EXPECT_EQ(awaitFailure(db().save(fresh)).code(), CloudError::Code::serverRecordChanged);
    await(db().save(fresh));

    db().faultInjector().failRecord("a", CloudError::Code::zoneBusy);
    EXPECT_EQ(awaitFailure(db().record(RecordID("a"))).code(), CloudError::Code::zoneBusy);
    // Clears the fault on record "a", so that the checks below meet the delay and nothing else.
    db().faultInjector().reset();

    db().faultInjector().setDelay(std::chrono::milliseconds(5000));
    // The limits of 0.05 s are far below the delay of 5 s, so the request must run out of time.
    // That is a NetworkError, not a CloudError, hence the type given to awaitFailure.
    OperationConfiguration quick;
    quick.timeoutIntervalForRequest = 0.05;
    quick.timeoutIntervalForResource = 0.05;
    EXPECT_EQ(awaitFailure<NetworkError>(db().record(RecordID("a"), quick)).code(), NetworkError::Code::timedOut);

    auto operation = std::make_shared<FetchRecordsOperation>(std::vector<RecordID>{RecordID("a")});
    std::optional<CloudError::Code> code;
    // Only a CloudError sets the code. An error of another type leaves it empty, and the wait
    // below then fails the test.
    operation->fetchRecordsResultBlock = [&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const CloudError& e) {
            code = e.code();
        } catch (...) {
        }
    };
    db().add(operation);
    // The delay of 5 s is still in force, so the operation is cancelled before it can finish. Its
    // result block must be called all the same, with the cancellation as the error.
    operation->cancel();
    ASSERT_TRUE(waitUntil([&] { return code.has_value(); }));
    EXPECT_EQ(*code, CloudError::Code::operationCancelled);
}

// An upload's progress follows the batch as it is written: each record is reported once its files are
// stored, before the next record's are, and a failing record is not reported.
TEST_F(EmbeddedCloudTest, ASavedRecordsProgressComesAsItsFilesAreStoredNotAtTheBatchsEnd)
{
    const QString assets = harness.dir.path() + QStringLiteral("/store/Assets");
    std::vector<RecordPtr> records;
    for (const char* name : {"first", "second"}) {
        QFile file(harness.scratchPath() + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".mov"));
        // Both the opening and the count of 5 bytes written are checked. The file is closed when
        // the loop body ends, so its contents are on disk before the batch reads them.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("video") == 5);
        auto record = makeRecord(QStringLiteral("Asset"), RecordID(QLatin1String(name)));
        record->setValue(QStringLiteral("resource"), FieldValue(CloudAsset{file.fileName()}));
        records.push_back(record);
    }
    // Counts only the files directly in the asset folder; the difference from the count before the
    // batch tells how many it has stored so far.
    const auto storedFiles = [&] { return QDir(assets).entryList(QDir::Files).size(); };
    const qsizetype before = storedFiles();
    struct Report {
        QString name;
        qsizetype newFiles;
    };
    std::vector<Report> reports;
    // The blocks may run on another thread than the test, so the list is guarded by a mutex and
    // the end flag is atomic.
    std::mutex reportsMutex;
    auto operation = std::make_shared<ModifyRecordsOperation>();
    operation->recordsToSave = records;
    operation->perRecordProgressBlock = [&](const RecordPtr& record, double fraction) {
        EXPECT_EQ(fraction, 1.0);
        std::lock_guard lock(reportsMutex);
        // The files are counted at the moment of the report. Reports held back until the batch's
        // end would both count 2, where 1 and then 2 are expected.
        reports.push_back({record->recordID().recordName, storedFiles() - before});
    };
    std::atomic<bool> done = false;
    operation->modifyRecordsResultBlock = [&](std::exception_ptr) { done = true; };
    db().add(operation);
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    std::lock_guard lock(reportsMutex);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].name, "first");
    EXPECT_EQ(reports[0].newFiles, 1) << "the first record was reported only once the batch had ended";
    EXPECT_EQ(reports[1].name, "second");
    EXPECT_EQ(reports[1].newFiles, 2);
}

TEST_F(EmbeddedCloudTest, SignedOutAccountReadsButCannotWrite)
{
    auto& container = *harness.container;
    EXPECT_EQ(await(container.accountStatus()), AccountStatus::available);
    const auto name = await(container.userRecordID()).recordName;
    EXPECT_TRUE(name.startsWith('_'));
    // A second request gives the same name, so the name is stored and not made anew for each call.
    EXPECT_EQ(await(container.userRecordID()).recordName, name); // made once, then kept
    await(db().save(item("kept", 1)));

    int changes = 0;
    QObject::connect(&container, &CloudContainer::accountChanged, [&] { ++changes; });
    container.setSignedOut(true);
    // The change is not announced within setSignedOut itself, so the test lets the event loop run
    // until it arrives.
    ASSERT_TRUE(waitUntil([&] { return changes >= 1; }));
    EXPECT_EQ(await(container.accountStatus()), AccountStatus::noAccount);
    EXPECT_EQ(awaitFailure(container.userRecordID()).code(), CloudError::Code::notAuthenticated);
    EXPECT_EQ(awaitFailure(db().save(item("new", 1))).code(), CloudError::Code::notAuthenticated);
    // Reading still works when signed out. With no current user the placeholder fits nobody, so
    // the creator appears under the real name.
    EXPECT_EQ(await(db().record(RecordID("kept")))->creatorUserRecordID(), RecordID(name));

    container.setSignedOut(false);
    // Signing out hides the account and does not discard it: the same name is back after signing
    // in.
    EXPECT_EQ(await(container.userRecordID()).recordName, name);
}

TEST_F(EmbeddedCloudTest, SigningOutElsewhereIsAnnounced)
{
    int changes = 0;
    QObject::connect(harness.container.get(), &CloudContainer::accountChanged, [&] { ++changes; });
    // A second defaults object over the folder of the first user's settings. The container is not
    // told directly and must notice the change through the stored settings.
    UserDefaults elsewhere(QStringLiteral("com.tovrani.Lumaveil"), harness.dir.path() + "/a");
    elsewhere.setValue(DefaultsCloudAccountSettings::noAccountKey, true);
    ASSERT_TRUE(waitUntil([&] { return changes >= 1; }));
    EXPECT_EQ(await(harness.container->accountStatus()), AccountStatus::noAccount);
}

TEST(EmbeddedCloudLifetimeTest, LastOwnerLettingGoDuringAnOperationDoesNotHang)
{
    QTemporaryDir dir;
    auto database = std::make_shared<EmbeddedCloudDatabase>(dir.path(), [] { return std::optional<QString>("_me"); });
    // A weak pointer sees the end of the database without keeping it alive.
    std::weak_ptr<EmbeddedCloudDatabase> watch = database;
    // The delay of 50 ms keeps the operation unfinished while the test gives up its reference.
    database->faultInjector().setDelay(std::chrono::milliseconds(50));
    auto operation = std::make_shared<FetchRecordsOperation>(std::vector<RecordID>{RecordID("x")});
    std::atomic<bool> finished = false;
    operation->fetchRecordsResultBlock = [&](std::exception_ptr) { finished = true; };
    database->add(operation);
    database.reset();
    // Two things are awaited: the result block still runs although the caller has let go, and
    // afterwards nothing owns the database any more.
    ASSERT_TRUE(waitUntil([&] { return finished.load() && watch.expired(); }));
}

TEST_F(EmbeddedCloudTest, DamagedStoredFieldsFailTheReadNotTheProcess)
{
    await(db().save(item("good", 1)));
    // A corrupted blob is reported as an internal error of that read.
    {
        // A direct connection past the database class, closed at the end of the block before the
        // read begins.
        SQLite::Database raw((db().rootPath() + "/records.sqlite").toStdString(), SQLite::OPEN_READWRITE);
        // The four bytes are a field count of 5 with nothing after it, so decoding runs out of
        // bytes at the first key. The reader of the record sees this as an internal error of the
        // cloud service.
        raw.exec("UPDATE records SET fields = x'00000005' WHERE name = 'good'");
    }
    EXPECT_EQ(awaitFailure(db().record(RecordID("good"))).code(), CloudError::Code::internalError);
}

TEST_F(EmbeddedCloudTest, ADamagedRecordIsLeftOutAndTheOthersAreServed)
{
    for (int i = 0; i < 5; ++i)
        await(db().save(item(QStringLiteral("item-%1").arg(i), i)));
    {
        // The same damage as above, a count of 5 fields and no fields, this time in one record
        // among five.
        SQLite::Database raw((db().rootPath() + "/records.sqlite").toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("UPDATE records SET fields = x'00000005' WHERE name = 'item-2'");
    }
    // A query serves the others, also across pages whose boundary is the damaged record.
    std::set<QString> seen;
    // Ranks follow the numbers in the names, so with two records to a page the damaged one, rank
    // 2, comes right after the first page's item-0 and item-1.
    auto page =
        await(db().records(Query{QStringLiteral("Item"), Predicate::truePredicate(), {SortDescriptor{"rank", true}}}, std::nullopt, std::nullopt, 2));
    for (;;) {
        for (const auto& [id, result] : page.matchResults) {
            // A damaged record may not appear as a match without a record either; it has to be
            // missing from the page entirely.
            EXPECT_NE(result.record, nullptr) << id.recordName.toStdString();
            seen.insert(id.recordName);
        }
        // Pages are followed by the cursor alone, so a page made shorter by a left-out record does
        // not end the loop early.
        if (!page.cursor)
            break;
        page = await(db().records(*page.cursor, std::nullopt, 2));
    }
    EXPECT_EQ(seen, (std::set<QString>{"item-0", "item-1", "item-3", "item-4"}));

    // A fetch of several records fails only the damaged one, and says it is damaged.
    auto results = await(db().records(std::vector<RecordID>{RecordID("item-1"), RecordID("item-2")}));
    EXPECT_NE(results[RecordID("item-1")].record, nullptr);
    // Here the caller asked for the record by name, so it gets an error for it instead of silence.
    ASSERT_TRUE(results[RecordID("item-2")].error);
    try {
        std::rethrow_exception(results[RecordID("item-2")].error);
    } catch (const CloudError& error) {
        EXPECT_TRUE(error.localizedDescription().contains("item-2 is damaged")) << error.localizedDescription().toStdString();
    }
}

TEST(EmbeddedCloudDamageTest, UnreadableSchemaVersionIsAStoreErrorWithItsText)
{
    // stored is an SQL literal with its own quotes, put into the update as it stands; textPart is
    // what the error's text has to contain.
    struct Case {
        const char* stored;
        CloudError::Code code;
        const char* textPart;
    };
    // The twenty nines are all digits but exceed a 64-bit integer. The blob x'ff' is not valid
    // UTF-8 and cannot be quoted, so the text says that it is not readable. '2' is a proper
    // number, only too high, and therefore gets a code of its own.
    const Case cases[] = {
        {"'abc'", CloudError::Code::internalError, "\"abc\""},
        {"''", CloudError::Code::internalError, "\"\""},
        {"'1x'", CloudError::Code::internalError, "\"1x\""},
        {"'99999999999999999999'", CloudError::Code::internalError, "99999999999999999999"},
        {"x'ff'", CloudError::Code::internalError, "not readable"},
        {"'2'", CloudError::Code::incompatibleVersion, "newer version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        QTemporaryDir dir;
        auto user = [] { return std::optional<QString>("_me"); };
        {
            // The first database creates the store and its version entry, and is gone at the end
            // of the block, before the entry is overwritten.
            auto database = std::make_shared<EmbeddedCloudDatabase>(dir.path(), user);
            await(database->save(item("kept", 1)));
        }
        {
            SQLite::Database raw((dir.path() + "/records.sqlite").toStdString(), SQLite::OPEN_READWRITE);
            raw.exec(std::string("UPDATE meta SET value = ") + c.stored + " WHERE key = 'schemaVersion'");
        }
        auto database = std::make_shared<EmbeddedCloudDatabase>(dir.path(), user);
        // Stays empty if the read succeeds, so the absence of an error fails the test too. The
        // database is made outside the try, so the failure has to come from the read and not from
        // the constructor.
        std::optional<CloudError> failure;
        try {
            await(database->record(RecordID("kept")));
        } catch (const CloudError& error) {
            failure = error;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->code(), c.code);
        EXPECT_TRUE(failure->localizedDescription().contains(QString::fromUtf8(c.textPart))) << failure->localizedDescription().toStdString();
    }
}

namespace {
// Used by both writers, so the total expected at the end is twice this number.
constexpr int recordsPerWriter = 150;
}

// Run by TwoProcessesWriteAtOnce in a second process.
TEST(EmbeddedCloudWriterProcess, WritesItsShare)
{
    const QString root = qEnvironmentVariable("LUMAVEIL_CLOUD_TEST_WRITER_ROOT");
    // In an ordinary run of all the tests the variable is not set and this one is skipped; only
    // the parent test sets it.
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the second writer";
    EmbeddedCloudDatabase database(root, [] { return std::optional<QString>("_writer"); });
    for (int i = 0; i < recordsPerWriter; ++i) {
        // Run directly and not through add: the error is read straight after run returns, so the
        // result block must have been called by then.
        ModifyRecordsOperation operation;
        // The names begin with "child-" here and "parent-" in the other process, so the two never
        // save the same record and a failure can only come from sharing the store.
        operation.recordsToSave = {item(QStringLiteral("child-%1").arg(i), i)};
        std::exception_ptr failure;
        operation.modifyRecordsResultBlock = [&](std::exception_ptr error) { failure = error; };
        database.run(operation);
        ASSERT_FALSE(failure) << "child write " << i << " failed";
    }
}

TEST_F(EmbeddedCloudTest, TwoProcessesWriteAtOnce)
{
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMAVEIL_CLOUD_TEST_WRITER_ROOT", db().rootPath());
    child.setProcessEnvironment(environment);
    // Starts this same test program again, limited to the one writer test.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EmbeddedCloudWriterProcess.WritesItsShare"});
    ASSERT_TRUE(child.waitForStarted(5000));
    // The loop begins once the child has started and does not wait for its writes, so the two can
    // overlap. A store busy with the other process must not show up as a failed save.
    for (int i = 0; i < recordsPerWriter; ++i) {
        ModifyRecordsOperation operation;
        operation.recordsToSave = {item(QStringLiteral("parent-%1").arg(i), i)};
        std::exception_ptr failure;
        operation.modifyRecordsResultBlock = [&](std::exception_ptr error) { failure = error; };
        db().run(operation);
        ASSERT_FALSE(failure) << "parent write " << i << " failed";
    }
    ASSERT_TRUE(child.waitForFinished(60000));
    // A skipped test also ends with exit code 0, so this alone does not prove that the child wrote
    // anything; the count of records below does.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    std::set<QString> seen;
    std::optional<QueryCursor> cursor;
    // No limit is given, but the result may still come in pages, so the cursor is followed to the
    // end.
    auto page = await(db().records(Query{"Item"}));
    while (true) {
        for (const auto& [id, result] : page.matchResults)
            seen.insert(id.recordName);
        if (!page.cursor)
            break;
        page = await(db().records(*page.cursor));
    }
    // 150 records from each process make 300; a smaller set would mean that a write reported as
    // done was lost.
    EXPECT_EQ(seen.size(), size_t(2 * recordsPerWriter));
}

namespace {

// An assertion that fails in here ends only this helper and marks the test as failed; the caller
// goes on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The files under `folder`, at any depth.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden files are included, so that a copy under a name with a leading dot would be found
    // too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

TEST_F(EmbeddedCloudTest, StoredAssetNamesThatLeaveTheAssetFolderAreNeverCopiedOrRemoved)
{
    const QString root = db().rootPath();
    // The file lies beside the store's root. From an asset folder inside the root, two steps up
    // lead to it: first to the root, then to the folder that holds it.
    const QString outside = QFileInfo(root).path() + "/outside.txt";
    writeBytes(outside, "not the store's");
    for (const char* name : {"../../outside.txt", "..", "a/../../../outside.txt", ""}) {
        SCOPED_TRACE(name);
        await(db().save(item("tampered", 1)));
        {
            // A store tampered with outside the program: the asset's stored name is a path.
            SQLite::Database raw((root + "/records.sqlite").toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement update(raw, "UPDATE records SET fields = ? WHERE name = 'tampered'");
            // The fields are encoded properly, with the path as the asset's stored name. Decoding
            // therefore succeeds, and only a check of the name itself can stop the path.
            const QByteArray fields = RecordCoding::encodeFields({{QStringLiteral("resource"), FieldValue(CloudAsset{QString::fromUtf8(name)})}});
            update.bind(1, fields.constData(), int(fields.size()));
            update.exec();
        }
        auto record = await(db().record(RecordID("tampered")));
        // The read succeeds and the asset field is left out, so the bad name costs the record one
        // field and not the whole fetch.
        EXPECT_EQ(record->value("resource"), nullptr);
        // Handed-out copies are placed under Downloads, so the outside file turning up there would
        // mean that the name had been followed.
        for (const QString& file : filesUnder(root + "/Downloads"))
            EXPECT_FALSE(file.endsWith("outside.txt")) << file.toStdString();
        // Deleting a record takes its stored assets with it, which must not reach the outside
        // file. It also frees the name, so that the next pass can save a new record under it.
        await(db().deleteRecord(RecordID("tampered")));
        EXPECT_TRUE(QFile::exists(outside));
    }
}

namespace {
// Shared by the holder test, which reads it, and the test below, which sets it for the processes
// it starts.
const char* holderRootVariable = "LUMAVEIL_CLOUD_TEST_HOLDER_ROOT";
}

// Run by the stale-downloads test in a second process: hands out a copy, prints its path and waits.
TEST(EmbeddedCloudHolderProcess, HoldsADownload)
{
    const QString root = qEnvironmentVariable(holderRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the holding process";
    auto database = std::make_shared<EmbeddedCloudDatabase>(root, [] { return std::optional<QString>("_me"); });
    auto record = await(database->record(RecordID("media")));
    // The printed path is also the signal that the copy exists; the parent waits for this line
    // before it goes on.
    std::printf("%s\n", qPrintable(record->value("resource")->get<CloudAsset>()->fileURL));
    // Output to a pipe is buffered in blocks, so without the flush the path could stay in this
    // process while both sides wait for each other.
    std::fflush(stdout);
    QFile input;
    ASSERT_TRUE(input.open(stdin, QIODevice::ReadOnly));
    // The record and the database stay alive while this waits, so the process still counts as a
    // holder of its copy. Closed input ends the wait as well.
    input.readLine(); // until the test lets go
}

TEST_F(EmbeddedCloudTest, CopiesOfAnEndedProcessAreRemovedWhenAStoreOpensAndALiveProcessKeepsItsOwn)
{
    const QString source = harness.scratchPath() + "/clip.mov";
    writeBytes(source, QByteArray(50'000, 'v'));
    auto record = makeRecord("Asset", RecordID("media"));
    record->setValue("resource", FieldValue(CloudAsset{source}));
    await(db().save(record));

    // Another process of the machine holds a download; a third is killed while it holds one.
    auto startHolder = [&](QProcess& holder) {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(holderRootVariable, db().rootPath());
        holder.setProcessEnvironment(environment);
        holder.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EmbeddedCloudHolderProcess.HoldsADownload"});
        EXPECT_TRUE(holder.waitForStarted(5000));
        QByteArray output;
        // Collects output until the path has come, or until 30 seconds pass without any. Output
        // can arrive in pieces, so the whole text is searched each time and not just the newest
        // part.
        while (!output.contains(".mov\n") && holder.waitForReadyRead(30000))
            output += holder.readAllStandardOutput();
        // The test framework prints lines of its own around the path; the line ending in ".mov" is
        // the one wanted.
        for (const QByteArray& line : output.split('\n'))
            if (line.endsWith(".mov"))
                return QString::fromUtf8(line);
        // An empty path is no existing file, so a holder that never reported fails the checks that
        // follow.
        return QString();
    };
    QProcess live;
    QProcess killed;
    const QString liveCopy = startHolder(live);
    const QString killedCopy = startHolder(killed);
    ASSERT_TRUE(QFile::exists(liveCopy));
    ASSERT_TRUE(QFile::exists(killedCopy));
    ::kill(pid_t(killed.processId()), SIGKILL);
    // The signal only asks for the end of the process. The store may be opened only after the
    // process is really gone, as its copies would otherwise still belong to a living one.
    ASSERT_TRUE(killed.waitForFinished(10000));

    // A store opening now (here: a new database over the same folder) sweeps.
    auto reopened = std::make_shared<EmbeddedCloudDatabase>(db().rootPath(), [] { return std::optional<QString>("_me"); });
    // The new database also fetches the asset, so the checks cover three copies: one of an ended
    // process, one of a living process and one of this process.
    const QString ownCopy = await(reopened->record(RecordID("media")))->value("resource")->get<CloudAsset>()->fileURL;
    EXPECT_FALSE(QFile::exists(killedCopy));
    // The folder that held the copy goes too, not just the file, so killed processes leave no
    // empty folders behind.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(killedCopy).path()));
    // The sweep has to tell living holders from ended ones; going by age or clearing the whole
    // folder would take this file away from a process that is using it.
    EXPECT_TRUE(QFile::exists(liveCopy));
    EXPECT_TRUE(QFile::exists(ownCopy));

    // The holder is waiting for a line, so this lets it end normally, and its exit code then tells
    // whether its own checks passed.
    live.write("\n");
    ASSERT_TRUE(live.waitForFinished(10000));
    EXPECT_EQ(live.exitCode(), 0);
}
