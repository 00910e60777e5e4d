/*
 * Checks how related items are gathered, ranked and opened. Items handed to the model are filtered
 * first, then keyword queries against a counting database add candidates, and the ranked result
 * becomes the list shown. The scoring and ranking functions are tested directly as static calls;
 * the loading tests start loadIfNeeded() and use the database's counters to see how much was asked
 * for. Opening an item ends in a route that the world records, and the last test puts the view
 * itself on screen.
 */
#include "Lumaveil/App/tests/DetailTestSupport.h"

#include "Lumaveil/App/Detail/DetailCatalogItems.h"
#include "Lumaveil/App/Detail/RelatedLumaveilsViewModel.h"
#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaveil;
using namespace lumaveil::detailtest;

namespace {

using Candidate = RelatedLumaveilsViewModel::RelatedCandidate;

// Members are created in order, and the database takes its path from dir, so dir has to stay
// declared before it.
struct RelatedTest : ::testing::Test {
    DetailWorld world;
    QTemporaryDir dir;
    CountingDatabase database{dir.path()};

    DetailServices services()
    {
        DetailServices s = world.services();
        // Hands out a pointer to the fixture's own database, so a model made from these services
        // must be gone before the fixture is.
        s.database = [this]() -> platform::CloudDatabase* { return &database; };
        return s;
    }
    static QStringList ids(const std::vector<LumaveilCatalogItem>& items)
    {
        QStringList list;
        for (const auto& item : items)
            list.append(item.lumaveilId);
        return list;
    }
    // The id doubles as the title. Such an item carries no archived record, so it can be scored by
    // its position but needs a fetch before it can be opened.
    static LumaveilCatalogItem itemWithoutRecord(const QString& id) { return LumaveilCatalogItem(id, id, id + "-thumb", 1); }
};

TEST_F(RelatedTest, ScoresFollowPositionKeywordsTitleWordsAndPopularity)
{
    // "City " has a trailing space on purpose: it must still match the candidate's "city" below.
    const LumaveilRecord shown = makeRecord("SHOWN", QString("Neon City Nights"), {"neon", "City "});
    struct Case {
        const char* name;
        Candidate candidate;
        double score;
    };
    // Expected popularity scores fit 0.25 × log2(1 + popularity): 1023 gives 0.25 × 10 = 2.5. A
    // million would give almost 5 but is held at 2.5, and a negative count gives 0. In the last
    // case " NEON" and "city" match, "rain" does not, and the title adds "neon", for 11.5
    // together.
    const std::vector<Case> cases = {
        {"given, no record, index 0", {itemWithoutRecord("X"), std::nullopt, 0}, 2.0},
        {"given, no record, index 70", {itemWithoutRecord("X"), std::nullopt, 70}, 0.0},
        {"queried, popularity 1023", {itemWithoutRecord("X"), makeRecord("X", QString("Other"), {}, 1023), std::nullopt}, 2.5},
        {"queried, popularity far above the cap", {itemWithoutRecord("X"), makeRecord("X", QString("Other"), {}, 1'000'000), std::nullopt}, 2.5},
        {"queried, negative popularity", {itemWithoutRecord("X"), makeRecord("X", QString("Other"), {}, -5), std::nullopt}, 0.0},
        {"two keywords and one title word", {itemWithoutRecord("X"), makeRecord("X", QString("neon-4k"), {" NEON", "city", "rain"}), std::nullopt},
            11.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(RelatedLumaveilsViewModel::relevanceScore(c.candidate, shown), c.score);
    }
    // Words are lowercased and split at hyphens as well as spaces, and "4K" is dropped.
    EXPECT_EQ(RelatedLumaveilsViewModel::titleTokens("Neon City-Night 4K"), (QSet<QString>{"neon", "city", "night"}));
    // Trimming and lowercasing come before the duplicate check, so " Calm" and "calm\n" merge into
    // one; empty entries vanish.
    EXPECT_EQ(RelatedLumaveilsViewModel::normalizedKeywords({" Calm", "calm\n", "", "Rain"}), (QStringList{"calm", "rain"}));
}

TEST_F(RelatedTest, TiesKeepGivenItemsFirstAndQueriedOnesInArrivalOrder)
{
    const LumaveilRecord shown = makeRecord("SHOWN", QString("Shown"));
    // The given item stands behind Q1 and Q2 and the popular one last, so leaving the order as it
    // is would fail.
    std::vector<Candidate> candidates = {
        {itemWithoutRecord("Q1"), makeRecord("Q1", QString("q")), std::nullopt},
        {itemWithoutRecord("Q2"), makeRecord("Q2", QString("q")), std::nullopt},
        {itemWithoutRecord("G70"), makeRecord("G70", QString("g")), 70},
        {itemWithoutRecord("POP"), makeRecord("POP", QString("q"), {}, 1), std::nullopt},
    };
    // POP scores 0.25; G70, Q1 and Q2 score 0 with popularity 0: the given item first, then arrival order.
    EXPECT_EQ(ids(RelatedLumaveilsViewModel::rankedItems(candidates, shown)), (QStringList{"POP", "G70", "Q1", "Q2"}));
}

TEST_F(RelatedTest, GivenItemsLoseTheShownOneAndDuplicatesAndStopAtEighty)
{
    // Without SHOWN and the second A, 101 of the 103 items remain: A and G0 to G99. The cut at
    // eighty then leaves A and G0 to G78, which shows that filtering comes before cutting.
    std::vector<LumaveilCatalogItem> given{itemWithoutRecord("SHOWN"), itemWithoutRecord("A"), itemWithoutRecord("A")};
    for (int i = 0; i < 100; ++i)
        given.push_back(itemWithoutRecord(QString("G%1").arg(i)));
    RelatedLumaveilsViewModel model(makeRecord("SHOWN"), given, services());
    ASSERT_EQ(model.initialItems().size(), 80u);
    EXPECT_EQ(model.initialItems()[0].lumaveilId, "A");
    EXPECT_EQ(model.initialItems()[1].lumaveilId, "G0");
}

TEST_F(RelatedTest, WithoutUsableKeywordsNothingIsQueriedAndTheGivenItemsAreRankedAtOnce)
{
    // Once trimmed, both keywords are a single letter and are not worth a query.
    RelatedLumaveilsViewModel model(makeRecord("SHOWN", QString("x"), {"a", " b "}), {itemWithoutRecord("A"), itemWithoutRecord("B")}, services());
    model.loadIfNeeded();
    // Read straight after the call with no event loop in between: with nothing to query, the model
    // finishes inside loadIfNeeded().
    EXPECT_TRUE(model.hasFinishedLoading());
    EXPECT_EQ(ids(model.items()), (QStringList{"A", "B"}));
    EXPECT_EQ(database.queries, 0);
    // A repeated call must not start the loading again.
    model.loadIfNeeded();
    EXPECT_EQ(database.queries, 0);
}

TEST_F(RelatedTest, QueriesStopOnceEnoughCandidatesAreGathered)
{
    // The records carry "neonlights" while the shown one has "Neon", so they are found by a
    // partial match. Their popularity equals their number, which gives N000 to N129 distinct
    // scores below the cap.
    std::vector<platform::RecordPtr> records;
    for (int i = 0; i < 130; ++i)
        records.push_back(makeRecord(QString("N%1").arg(i, 3, 10, QChar('0')), QString("n"), {"neonlights"}, i).record());
    records.push_back(makeRecord("SHOWN", QString("Shown"), {"neon"}).record());
    // A record without a thumbnail never becomes a candidate.
    LumaveilRecord bare(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID("BARE")));
    // The keyword alone would make this record a match; the missing thumbnail is what has to keep
    // it out.
    bare.setKeywords({"neonlights"});
    records.push_back(bare.record());
    database.save(records);

    // Seven keywords, of which the first already brings in enough. Going on to "city" would push
    // the count of queries past five.
    RelatedLumaveilsViewModel model(makeRecord("SHOWN", QString("Shown"), {"Neon", "city", "rain", "dusk", "glow", "haze", "mist"}), {}, services());
    QSignalSpy finished(&model, &RelatedLumaveilsViewModel::hasFinishedLoadingChanged);
    model.loadIfNeeded();
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 10000);
    // 24 a page: five pages reach 120; no further page and no further keyword.
    EXPECT_EQ(database.queries, 5);
    // The list shown stops at thirty, however many candidates were gathered.
    ASSERT_EQ(model.items().size(), 30u);
    EXPECT_EQ(model.items()[0].lumaveilId, "N129"); // the most popular
    EXPECT_FALSE(ids(model.items()).contains("SHOWN"));
    EXPECT_FALSE(ids(model.items()).contains("BARE"));
}

TEST_F(RelatedTest, FailedQueriesLeaveTheGivenItemsAndNothingFoundLeavesTheSectionEmpty)
{
    database.failsEverything = true;
    RelatedLumaveilsViewModel withGiven(makeRecord("SHOWN", QString("s"), {"neon", "city"}), {itemWithoutRecord("A")}, services());
    QSignalSpy first(&withGiven, &RelatedLumaveilsViewModel::hasFinishedLoadingChanged);
    withGiven.loadIfNeeded();
    QTRY_VERIFY_WITH_TIMEOUT(first.count() >= 1, 5000);
    EXPECT_EQ(ids(withGiven.items()), QStringList{"A"});
    // One failed query for each of the two keywords: the first failure neither ends the loading
    // nor is tried again.
    EXPECT_EQ(database.queries, 2);

    // The database still fails here, and with no given items to fall back on the model must finish
    // with an empty list.
    RelatedLumaveilsViewModel alone(makeRecord("SHOWN", QString("s"), {"neon"}), {}, services());
    QSignalSpy second(&alone, &RelatedLumaveilsViewModel::hasFinishedLoadingChanged);
    alone.loadIfNeeded();
    QTRY_VERIFY_WITH_TIMEOUT(second.count() >= 1, 5000);
    EXPECT_TRUE(alone.items().empty());
    EXPECT_TRUE(alone.hasFinishedLoading());
}

TEST_F(RelatedTest, OpeningReplacesThePageWithASequenceOnlyForTwoDecodableRecords)
{
    const LumaveilRecord shown = makeRecord("SHOWN", QString("s"));
    {
        // makeDetailCatalogItem() puts the record into the item, so the route can be built without
        // a fetch and is there as soon as open() returns.
        RelatedLumaveilsViewModel model(shown, {makeDetailCatalogItem(makeRecord("A")), makeDetailCatalogItem(makeRecord("B"))}, services());
        model.loadIfNeeded();
        model.open(QString("B"));
        // The world's list is never cleared between the blocks, so the expected size climbs from 1
        // to 3.
        ASSERT_EQ(world.replaced.size(), 1u);
        ASSERT_EQ(world.replaced[0].kind(), BrowserRoute::Kind::lumaveilDetailSequence);
        EXPECT_EQ(world.replaced[0].sequence()->selectedLumaveilID(), "B");
        EXPECT_EQ(world.replaced[0].sequence()->lumaveils().size(), 2u);
    }
    {
        // C has no record to decode, which leaves one usable record: too few for a sequence, so a
        // single detail page opens.
        RelatedLumaveilsViewModel model(shown, {makeDetailCatalogItem(makeRecord("A")), itemWithoutRecord("C")}, services());
        model.loadIfNeeded();
        model.open(QString("A"));
        ASSERT_EQ(world.replaced.size(), 2u);
        EXPECT_EQ(world.replaced[1].kind(), BrowserRoute::Kind::lumaveilDetail);
        EXPECT_EQ(world.replaced[1].record()->recordID().recordName, "A");
    }
    {
        // Without an archived record the record is fetched first; a failed fetch goes nowhere.
        database.save({makeRecord("C", QString("fetched")).record()});
        // C was saved to the database above and D was not, so the fetch for D has nothing to
        // return.
        RelatedLumaveilsViewModel model(shown, {itemWithoutRecord("C"), itemWithoutRecord("D")}, services());
        model.loadIfNeeded();
        model.open(QString("C"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return world.replaced.size() == 3; }, 5000));
        EXPECT_EQ(world.replaced[2].record()->title(), QString("fetched"));
        // A failed fetch adds no route that could be waited for. The count of fetches is noted
        // instead, and its rise shows that the request for D was made.
        const int fetches = database.fetches;
        model.open(QString("D"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return database.fetches > fetches; }, 5000));
        EXPECT_EQ(world.replaced.size(), 3u);
    }
}

} // namespace

TEST_F(RelatedTest, TheSectionsCardsShowTheirTitlesWithoutAHover)
{
    DetailServices::install(services());
    // Undoes the installation on every way out, including a failed ASSERT. Being declared before
    // the model and the harness, it runs after both have been destroyed.
    const auto restore = qScopeGuard([] { DetailServices::install(std::nullopt); });
    // One-letter keywords again, so no query is made and the cards come from the two given items.
    RelatedLumaveilsViewModel model(makeRecord("SHOWN", QString("x"), {"a", " b "}),
        {LumaveilCatalogItem("A", "Harbour Lights", "A-thumb", 1), LumaveilCatalogItem("B", "Night Rain", "B-thumb", 1)}, services());
    tovrani::QuickHarness harness;
    // The view starts without a model; the alias on the root lets the real one be set from C++
    // once loading has succeeded.
    ASSERT_NE(harness.loadData("import QtQuick\nimport Lumaveil.App\nItem { property alias related: view.model\n"
                               "  RelatedLumaveilsView { id: view; width: parent.width; model: null } }",
                  {}, QSize(1280, 800)),
        nullptr)
        << harness.errors().toStdString();
    harness.root()->setProperty("related", QVariant::fromValue(&model));
    QQuickItem* card = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up again on each attempt, because the card is created some time after the
            // model is set.
            card = harness.find<QQuickItem>(QStringLiteral("relatedCard_A"));
            return card && tovrani::QuickHarness::isShown(card);
        },
        5000));
    // Searched inside card A, since the other card can have a title of the same object name.
    auto* title = card->findChild<QQuickItem*>(QStringLiteral("catalogCardTitle"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(tovrani::QuickHarness::isShown(title));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Harbour Lights"));
}
