// The Discover view model over a seeded local catalog: shelf order, hero, filters and navigation.
#include "DiscoverTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace lumaveil;
using namespace discovertest;

namespace {

// Loads the view model and settles it in the constructor, so a test can check results at once.
// Seed the world and set its flags first; later changes need their own settle(). The view model's
// services point into the world, so declare the world before this object.
struct Model {
    DiscoverWorld& world;
    DiscoverViewModel model;
    explicit Model(DiscoverWorld& w) : world(w), model(w.services())
    {
        model.loadIfNeeded();
        DiscoverWorld::settle();
    }
    QStringList titles() const
    {
        QStringList list;
        for (const auto& section : model.sections())
            list << section.title;
        return list;
    }
};

// Lets tests leave out the route and record ID. To give a record ID without a route, pass {} for
// the route, which leaves it unset.
ShelfSpec shelf(QString identifier, QString title, int count, int first, QString route = {}, QString recordID = {})
{
    return {std::move(identifier), std::move(title), count, first, std::move(route), std::move(recordID)};
}

} // namespace

// Of the fifteen items the hero takes lv0 to lv9. The five left are below the ten a shelf needs,
// so no section remains, yet the hero still uses the shelf's title as its eyebrow.
TEST(DiscoverViewModelTest, ATrendingShelfOfFifteenFeedsTheHeroAndIsTooShortToShow)
{
    DiscoverWorld world;
    world.seed(catalog({{QStringLiteral("discover"), std::nullopt, {shelf("discover_trending", "Trending", 15, 0)}}}));
    Model m(world);
    EXPECT_TRUE(m.model.sections().empty());
    ASSERT_EQ(m.model.heroItems().size(), 10u);
    EXPECT_EQ(m.model.heroItems().front().id, "lv0");
    EXPECT_EQ(m.model.heroEyebrowTitle(), "Trending");
    EXPECT_FALSE(m.model.isLoading());
}

TEST(DiscoverViewModelTest, ShelvesAreOrderedTrendingFirstAndNewestLastWithEachItemShownOnce)
{
    DiscoverWorld world;
    // Seeded out of order so that the expected order cannot come from the input. Trending covers
    // lv0 to lv39: the hero takes lv0 to lv9 and the shelf shows lv10 to lv29. New and Untitled
    // Mix use separate ranges and keep all their items.
    world.seed(catalog({{QStringLiteral("discover"), std::nullopt,
        {shelf("discover_new", "New", 12, 100), shelf("", "Untitled Mix", 10, 200, "/search/mix"), shelf("discover_trending", "Trending", 40, 0),
            // lv10...lv29 are shown in Trending; lv30...lv39 were cut by its limit of 20 and appear nowhere later.
            shelf("discover_repeat", "Repeats", 25, 15)}}}));
    Model m(world);
    EXPECT_EQ(m.titles(), (QStringList{"Trending", "Untitled Mix", "New"})) << "Repeats keeps only lv40 lv41 ... below ten";
    const auto& trending = m.model.sections()[0];
    EXPECT_EQ(trending.items.size(), 20u);
    EXPECT_EQ(trending.items.front().lumaveilId, "lv10") << "the hero took the first ten";
    EXPECT_EQ(trending.style, "regular");
    // This shelf has neither record ID nor identifier, so its id falls back to the route. An
    // identifier is preferred when present, as with Calm Motion, which has a route too but is
    // found as identifier:discover_calm.
    EXPECT_EQ(m.model.sections()[1].id, "route:/search/mix");
    EXPECT_EQ(m.model.sections()[1].query, "/search/mix");
    EXPECT_EQ(m.model.sections()[2].id, "identifier:discover_new");
    EXPECT_EQ(m.model.detailRoute("route:/search/mix"), "/search/mix");
}

// The shelves differ in identifier, title and items (lv50 to lv59 against lv70 to lv79), so only
// the shared record ID can merge them. The first page's shelf wins. Trending is missing because
// the hero uses up its ten items.
TEST(DiscoverViewModelTest, OneRecordOnTwoPagesGivesOneShelf)
{
    DiscoverWorld world;
    world.seed(
        catalog({{QStringLiteral("a"), std::nullopt, {shelf("discover_trending", "Trending", 10, 0), shelf("x", "Shared", 10, 50, {}, "rec-1")}},
            {QStringLiteral("b"), std::nullopt, {shelf("y", "Shared Again", 10, 70, {}, "rec-1")}}}));
    Model m(world);
    EXPECT_EQ(m.titles(), QStringList{"Shared"});
    // The shelf also has the identifier x, so this shows that a record ID takes precedence over an
    // identifier.
    EXPECT_EQ(m.model.sections()[0].id, "record:rec-1");
}

TEST(DiscoverViewModelTest, InterestPagesShowOnlyToTheirUsers)
{
    struct Case {
        std::optional<QString> matchingInterests;
        QString identifier;
        std::set<LumaveilInterest> user;
        bool shown;
    };
    // A list with only blank entries restricts nothing. Within matchingInterests the spelling must
    // be sci-fi, and scifi matches no one, whereas the identifier suffix accepts both spellings.
    // The suffix decides when matchingInterests is absent.
    const Case cases[] = {
        {QStringLiteral(" , "), "page", {}, true},
        {QStringLiteral("anime, sci-fi"), "page", {LumaveilInterest::scifi}, true},
        {QStringLiteral("anime, sci-fi"), "page", {}, false},
        {QStringLiteral("scifi"), "page", {LumaveilInterest::scifi}, false},
        {std::nullopt, "discover_interest_scifi", {LumaveilInterest::scifi}, true},
        {std::nullopt, "discover_interest_scifi", {LumaveilInterest::anime}, false},
        {std::nullopt, "discover_interest_sci-fi", {LumaveilInterest::scifi}, true},
    };
    for (const Case& c : cases) {
        DiscoverWorld world;
        // Set before the model is built, so the first load already filters by these interests.
        world.interests = c.user;
        world.seed(catalog({{QStringLiteral("main"), std::nullopt, {shelf("discover_trending", "Trending", 10, 0)}},
            {c.identifier, c.matchingInterests, {shelf("mood", "Interest Shelf", 10, 50)}}}));
        Model m(world);
        EXPECT_EQ(m.titles().contains("Interest Shelf"), c.shown)
            << c.matchingInterests.value_or("<none>").toStdString() << " " << c.identifier.toStdString();
    }
}

TEST(DiscoverViewModelTest, ChangedInterestsRebuildTheShelves)
{
    DiscoverWorld world;
    world.seed(catalog({{QStringLiteral("main"), std::nullopt, {shelf("discover_trending", "Trending", 10, 0)}},
        {QStringLiteral("discover_interest_nature"), std::nullopt, {shelf("nature", "Nature", 10, 50)}}}));
    Model m(world);
    EXPECT_FALSE(m.titles().contains("Nature"));
    // Publishing the new set is enough: the test never asks the model to load again, so the
    // rebuild must come from its subscription to interests.
    world.interests = std::set<LumaveilInterest>{LumaveilInterest::nature};
    DiscoverWorld::settle();
    EXPECT_TRUE(m.titles().contains("Nature"));
}

// The item carries "Anime Girl" and the blocked tag is "ANIME GIRL", so a match has to ignore
// case. Running with blocking off as well proves that lv12 is hidden by the tag and not for
// another reason.
TEST(DiscoverViewModelTest, BlockedTagsHideTheirItemsWhateverTheirCase)
{
    for (bool blocking : {true, false}) {
        DiscoverWorld world;
        world.tagBlocking = blocking;
        world.blockedTags = {QStringLiteral("ANIME GIRL")};
        // lv12 lies past the hero's lv0 to lv9, so it would appear in the shelf. Thirty items
        // leave nineteen in the shelf even with lv12 blocked, enough to keep it visible for the
        // size check below.
        world.seed(
            catalog({{QStringLiteral("main"), std::nullopt, {shelf("discover_trending", "Trending", 30, 0)}}}, {{12, {"Anime Girl", "city"}}}));
        Model m(world);
        ASSERT_EQ(m.model.sections().size(), 1u);
        bool shown = false;
        for (const auto& item : m.model.sections()[0].items)
            shown = shown || item.lumaveilId == "lv12";
        EXPECT_EQ(shown, !blocking);
    }
}

TEST(DiscoverViewModelTest, ShowAllPushesTheShelfRouteOrSaysThereIsNone)
{
    DiscoverWorld world;
    world.seed(catalog(standardPages()));
    Model m(world);
    const LumaveilSection* calm = m.model.section(QStringLiteral("identifier:discover_calm"));
    const LumaveilSection* bright = m.model.section(QStringLiteral("identifier:discover_bright"));
    // Stops the test before a missing section is dereferenced.
    ASSERT_TRUE(calm && bright);
    m.model.showAll(*calm);
    ASSERT_EQ(world.router.browserRoute().size(), 1);
    EXPECT_EQ(world.router.browserRoute().back().kind(), BrowserRoute::Kind::search);

    // Capture begins just before the call under test and must be ended by GetCapturedStdout(). The
    // route count checked afterwards shows that a shelf without a route prints its message and
    // pushes nothing.
    testing::internal::CaptureStdout();
    m.model.showAll(*bright);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No detail route found for section: Bright Colours\n");
    EXPECT_EQ(world.router.browserRoute().size(), 1);
}

TEST(DiscoverViewModelTest, OpeningADetailPushesOneRecordASequenceOrFetchesTheRecord)
{
    DiscoverWorld world;
    world.seed(catalog(standardPages()));
    Model m(world);
    const LumaveilSection& calm = *m.model.section(QStringLiteral("identifier:discover_calm"));

    // Calm Motion starts at lv20, so items[2] is lv22. All ten items carry records, so the whole
    // shelf becomes the sequence with lv22 selected.
    m.model.openDetail(calm.items[2], calm.items);
    ASSERT_EQ(world.router.browserRoute().size(), 1);
    const BrowserRoute sequence = world.router.browserRoute().back();
    ASSERT_EQ(sequence.kind(), BrowserRoute::Kind::lumaveilDetailSequence);
    EXPECT_EQ(sequence.sequence()->lumaveils().size(), 10u);
    EXPECT_EQ(sequence.sequence()->selectedLumaveilID(), "lv22");

    // The only record-bearing item of a list opens alone.
    std::vector<LumaveilCatalogItem> mixed{calm.items[0], catalogItem(900, {}, false)};
    m.model.openDetail(calm.items[0], mixed);
    ASSERT_EQ(world.router.browserRoute().size(), 2);
    EXPECT_EQ(world.router.browserRoute().back().kind(), BrowserRoute::Kind::lumaveilDetail);

    // An item stored without its record: the cloud record, else a search for its title.
    m.model.openDetail(catalogItem(901, {}, false), std::nullopt);
    // The fetch is a coroutine, so the push may come after openDetail() returns; this waits up to
    // two seconds for it. Routes pile up on the router through the test, hence the count of three.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.router.browserRoute().size() == 3; }, 2000));
    EXPECT_EQ(world.router.browserRoute().back().record()->recordID().recordName, "lv901");
    world.recordFetchFails = true;
    // Must start before openDetail(), since the failure message may be printed during that call.
    testing::internal::CaptureStdout();
    m.model.openDetail(catalogItem(902, {}, false), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.router.browserRoute().size() == 4; }, 2000));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to fetch lumaveil record for legacy data: Record not found\n");
    EXPECT_EQ(world.router.browserRoute().back().kind(), BrowserRoute::Kind::search);
    EXPECT_EQ(*world.router.browserRoute().back().text(), "Lumaveil 902");
    // Counts lv901 and the failed lv902. The earlier openings carried their own records and
    // fetched nothing.
    EXPECT_EQ(world.requests.filter("fetchRecord").size(), 2);
}

TEST(DiscoverViewModelTest, SyncStateDrivesLoadingAndTheForcedRefresh)
{
    DiscoverWorld world;
    world.isSyncing = true;
    // Built directly, without the Model helper, so loadIfNeeded() is never called and the load has
    // to follow from the sync state.
    DiscoverViewModel model(world.services());
    DiscoverWorld::settle();
    EXPECT_TRUE(model.isLoading());
    // Seeded while the sync flag is still true, so the catalog is in the store when the flag drops
    // and the model reads it.
    world.seed(catalog(standardPages()));
    world.isSyncing = false;
    DiscoverWorld::settle();
    EXPECT_TRUE(model.hasLoadedData());
    EXPECT_FALSE(model.isLoading());
    // Trending keeps ten of its twenty items after the hero takes ten, just enough to stay, so all
    // four shelves show.
    EXPECT_EQ(model.sections().size(), 4u);

    world.syncError = std::make_exception_ptr(tovrani::Error(QStringLiteral("offline")));
    DiscoverWorld::settle();
    EXPECT_TRUE(model.hasLoadError());
    // Runs the refresh task to its end, so the request is logged before the checks. Only the start
    // of the entry is compared, because the fake clock's time follows the @.
    tovrani::waitFor(model.refresh());
    EXPECT_EQ(world.requests.filter("synchronizeCatalog").size(), 1);
    EXPECT_TRUE(world.requests.front().startsWith("synchronizeCatalog(force: true)"));
}
