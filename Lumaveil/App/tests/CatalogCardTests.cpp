// Catalog cards: the live fetch controller, the card status store, the card surface, the card menu and
// the full card's performance and tracing switches.
#include "Lumaveil/App/CatalogCards/FetchController.h"
#include "Lumaveil/App/CatalogCards/LumaveilCardStatusStore.h"
#include "Lumaveil/App/CatalogCards/LumaveilCardSurface.h"
#include "Lumaveil/App/CatalogCards/LumaveilPromotionMenu.h"
#include "Lumaveil/App/tests/AppTestSupport.h"
#include "LumaveilKit/tests/LocalCloudContainer.h"
#include "LumaveilUI/Cards/PerformanceIsolation.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Testing/QuickTest.h"

#include "TovraniFoundation/Concurrency/Clock.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using namespace std::chrono_literals;

namespace {

// Builds a row but stores nothing: the caller passes it to saveLumaveil. The record name is
// optional, so "no record name" (nullopt) and "an empty one" (QString()) stay different inputs;
// the status store test depends on the second.
Lumaveil storedRow(const QString& identifier, std::optional<QString> recordID, const QString& title = QStringLiteral("Item"))
{
    Lumaveil row = Lumaveil::inserted();
    row.identifier = identifier;
    row.recordID = std::move(recordID);
    row.title = title;
    row.type = QStringLiteral("video");
    return row;
}

// Runs a fixed number of event loop passes and does not wait for events still to come. That suits
// checks that something did not happen; a result that has to arrive is awaited with
// QTest::qWaitFor instead.
void processTurns(int count = 3)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

// The member order matters: the container needs the folder's path, and the download manager needs
// the cloud manager. Destruction runs the other way, so the temporary folder is removed after
// everything declared below it is gone.
struct CardWorld {
    QTemporaryDir dir;
    std::shared_ptr<LocalCloudContainer> container = std::make_shared<LocalCloudContainer>(dir.path());
    // The lambda holds its own shared pointer, so the container lives at least as long as the
    // manager's way of getting at it.
    CloudKitManager cloud{[c = container] { return c; }};
    DataStore store{DataStore::StorageOption::transient(), QStringLiteral("Lumaveil")};
    DownloadManager downloads{[] { return DownloadProfileContext{}; }, cloud};
};

// A row without a title gives an empty string instead of being skipped, so the list always has one
// entry per row and a comparison also checks the number of rows.
QStringList titles(const std::vector<Lumaveil>& rows)
{
    QStringList names;
    for (const auto& row : rows)
        names << row.title.value_or(QString());
    return names;
}

} // namespace

TEST(CatalogCardFetchControllerTest, AnUnsortedRequestGetsInsertionOrderAndASortedOneKeepsItsDescriptors)
{
    CardWorld world;
    // Saved in an order that no other sort would give: by identifier the titles would read Apple,
    // Zebra, Mango, and by title Apple, Mango, Zebra. Only insertion order gives Zebra, Apple,
    // Mango.
    for (const auto& [id, title] : std::vector<std::pair<QString, QString>>{{"B-1", "Zebra"}, {"A-2", "Apple"}, {"C-3", "Mango"}}) {
        Lumaveil row = storedRow(id, id, title);
        world.store.saveLumaveil(row);
    }
    FetchController<Lumaveil> unsorted(FetchRequest<Lumaveil>{}, world.store);
    // An assertion rather than an expectation, because the next lines index the first descriptor.
    ASSERT_EQ(unsorted.fetchRequest().sortDescriptors.size(), 1u);
    EXPECT_EQ(unsorted.fetchRequest().sortDescriptors[0].key, QStringLiteral("objectID"));
    EXPECT_TRUE(unsorted.fetchRequest().sortDescriptors[0].ascending);
    EXPECT_TRUE(unsorted.results.value().empty()) << "nothing before the first fetch";
    unsorted.performLumaveilFetch();
    EXPECT_EQ(titles(unsorted.results.value()), QStringList({"Zebra", "Apple", "Mango"}));

    FetchRequest<Lumaveil> byTitle;
    // The comparison itself is written ascending; the `false` before it asks for the reverse.
    // Zebra therefore comes before Apple, while the predicate below takes Mango out.
    byTitle.sortDescriptors.push_back({QStringLiteral("title"), false, [](const Lumaveil& a, const Lumaveil& b) { return a.title < b.title; }});
    byTitle.predicate = [](const Lumaveil& row) { return row.title != QStringLiteral("Mango"); };
    FetchController<Lumaveil> sorted(byTitle, world.store, QStringLiteral("LibraryView"));
    // Still one descriptor: a request that brings its own sorting does not get objectID added to
    // it.
    ASSERT_EQ(sorted.fetchRequest().sortDescriptors.size(), 1u);
    EXPECT_EQ(sorted.fetchRequest().sortDescriptors[0].key, QStringLiteral("title"));
    sorted.performLumaveilFetch();
    EXPECT_EQ(titles(sorted.results.value()), QStringList({"Zebra", "Apple"}));
}

// Feeds hand-made rows through one controller and compares the order of their titles. A descending
// sort must not be done by simply turning an ascending result round, since that would also swap
// rows of equal width.
TEST(CatalogCardFetchControllerTest, RowsInOrderOrInReverseComeOutAsTheStableSortOrdersThem)
{
    CardWorld world;
    FetchRequest<Lumaveil> widestFirst;
    widestFirst.sortDescriptors.push_back({QStringLiteral("width"), false, [](const Lumaveil& a, const Lumaveil& b) { return a.width < b.width; }});
    FetchController<Lumaveil> controller(widestFirst, world.store);
    // Widths of the rows a, b, c, … as the store hands them over, and the titles in the sorted order.
    const std::vector<std::pair<std::vector<int>, QStringList>> cases{
        {{3, 2, 1}, {"a", "b", "c"}},         // already in order
        {{1, 2, 3}, {"c", "b", "a"}},         // exactly reversed
        {{1, 2, 2, 3}, {"d", "b", "c", "a"}}, // reversed but for a tie: the tied rows keep their order
        {{2, 3, 1}, {"b", "a", "c"}},
        {{}, {}},
    };
    // For widths 1, 2, 2, 3 the rows are a, b, c, d. Widest first gives d, then the tied b and c
    // in the order they came, then a. Plain reversal would give d, c, b, a and fail.
    for (const auto& [widths, expected] : cases) {
        std::vector<Lumaveil> rows;
        for (size_t i = 0; i < widths.size(); ++i) {
            Lumaveil row;
            // The title records the row's place in the input: index 0 is "a", index 2 is "c".
            // After sorting, the titles show where each row came from.
            row.title = QString(QChar(u'a' + int(i)));
            row.width = widths[i];
            rows.push_back(row);
        }
        // Replaces the read from the store, so no row is saved and the input order is exactly that
        // of the case. The controller is shared by all cases, so the last one also shows that an
        // empty fetch clears the rows of the case before.
        controller.setFetcher([rows](const DataStore&) { return rows; });
        controller.performLumaveilFetch();
        EXPECT_EQ(titles(controller.results.value()), expected) << widths.size() << " rows";
    }
}

TEST(CatalogCardFetchControllerTest, AFailingFetchKeepsTheResultsAndPrintsTheEntityAndError)
{
    CardWorld world;
    FetchController<Catalog> controller(FetchRequest<Catalog>{}, world.store);
    Catalog catalog;
    catalog.recordID = QStringLiteral("main_discover_v2");
    world.store.insertCatalog(catalog);
    // A first good fetch puts one row in the results. Without it the check at the end could not
    // tell kept results from results that were never there.
    controller.performCatalogFetch();
    ASSERT_EQ(controller.results.value().size(), 1u);

    controller.setFetcher([](const DataStore&) -> std::vector<Catalog> { throw tovrani::Error(QStringLiteral("disk on fire")); });
    // The call has to return normally: the error ends up as a printed line, not as an exception
    // for the caller.
    const QString printed = apptest::captureStdout([&] { controller.performCatalogFetch(); });
    // Compares the whole captured text including the line break, so a second message or a changed
    // wording fails too.
    EXPECT_EQ(printed, QStringLiteral("Failed to fetch Catalog: disk on fire\n"));
    EXPECT_EQ(controller.results.value().size(), 1u);
}

TEST(CatalogCardFetchControllerTest, AChangeRepublishesTheWholeResultOnceOnALaterTurn)
{
    CardWorld world;
    FetchController<Lumaveil> controller(FetchRequest<Lumaveil>{}, world.store);
    controller.performLumaveilFetch();
    int published = 0;
    // The first value delivered is skipped, so the counter sees later publications only. The
    // counter is declared before the subscription and so outlives it, which the capture by
    // reference needs.
    auto subscription = controller.results.publisher().dropFirst().sink([&](const std::vector<Lumaveil>&) { ++published; });

    Lumaveil row = storedRow(QStringLiteral("N-1"), QStringLiteral("N-1"), QStringLiteral("New"));
    world.store.saveLumaveil(row);
    EXPECT_EQ(published, 0) << "published on the next turn, not inside the store's write";
    ASSERT_TRUE(QTest::qWaitFor([&] { return published > 0; }, 2000));
    // The wait above ends at the first publication. These extra turns give a second one for the
    // same save the chance to show up before the count is compared with 1.
    processTurns();
    EXPECT_EQ(published, 1);
    EXPECT_EQ(titles(controller.results.value()), QStringList({"New"}));

    Catalog catalog;
    catalog.recordID = QStringLiteral("other");
    world.store.insertCatalog(catalog);
    // Nothing is expected to happen, so there is no condition to wait for; a few turns are run and
    // the count must not have moved.
    processTurns();
    EXPECT_EQ(published, 1) << "a change of another entity leaves the lumaveil controller alone";
}

// Follows one status store through a sequence in which each step builds on the state left by the
// one before. The steps cannot be reordered: `table` is the test's own copy of the downloads and
// is assigned as a whole after each edit, and the reload count is compared with the value noted
// after the first load.
TEST(CatalogCardStatusStoreTest, LoadsOnFirstAskAndReloadsOnlyForLeavingDownloadsAndStoredLumaveils)
{
    CardWorld world;
    // QString() fills the optional with an empty record name, which is not the same as leaving it
    // out. This row covers the rule that an empty name must not get into the set.
    Lumaveil local = storedRow(QStringLiteral("LOCAL-1"), QString());
    Lumaveil remote = storedRow(QStringLiteral("ID-2"), QStringLiteral("rec-2"));
    world.store.saveLumaveil(local);
    world.store.saveLumaveil(remote);
    LumaveilCardStatusStore status(world.downloads, world.store);
    EXPECT_TRUE(status.downloadedIDs.value().isEmpty()) << "nothing loaded before the first ask";
    EXPECT_FALSE(status.hasLoadedDownloadedIDs());

    DownloadManager::Downloads table{{QStringLiteral("rec-9"), std::make_shared<DownloadOperation>()}};
    world.downloads.downloads = table;
    // The downloading set follows the manager's table on a later turn, so the change is awaited
    // rather than read straight after the assignment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.downloadingIDs.value().contains(QStringLiteral("rec-9")); }, 2000));
    EXPECT_FALSE(status.hasLoadedDownloadedIDs()) << "a running download alone loads nothing";

    status.reloadDownloadedIDs();
    // Two rows give three entries: the first adds LOCAL-1 alone, the second adds both its
    // identifier ID-2 and its record name rec-2. A card can then be matched by either one.
    EXPECT_EQ(status.downloadedIDs.value(), (QSet<QString>{"LOCAL-1", "ID-2", "rec-2"})) << "an empty record name adds only the identifier";
    const int loads = status.reloadCount();

    Catalog catalog;
    catalog.recordID = QStringLiteral("main_discover_v2");
    world.store.insertCatalog(catalog);
    processTurns();
    EXPECT_EQ(status.reloadCount(), loads) << "another entity's change causes no reload";

    table.emplace(QStringLiteral("rec-10"), std::make_shared<DownloadOperation>());
    world.downloads.downloads = table;
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.downloadingIDs.value().size() == 2; }, 2000));
    EXPECT_EQ(status.reloadCount(), loads) << "a new download alone causes no reload";

    Lumaveil arrived = storedRow(QStringLiteral("ID-9"), QStringLiteral("rec-9"));
    // The row is stored before its download leaves the table, and no turn runs in between. A
    // reload set off by either change therefore already finds rec-9.
    world.store.saveLumaveil(arrived);
    table.erase(QStringLiteral("rec-9"));
    world.downloads.downloads = table;
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.downloadedIDs.value().contains(QStringLiteral("rec-9")); }, 2000));
    // Checked without a further wait: once rec-9 counts as stored it must no longer count as
    // downloading.
    EXPECT_FALSE(status.downloadingIDs.value().contains(QStringLiteral("rec-9")));

    // The row is looked up by its identifier while the wait watches its record name, so removing
    // one row has to take both of its entries out of the set.
    world.store.deleteLumaveil(*world.store.lumaveil(QStringLiteral("ID-2")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status.downloadedIDs.value().contains(QStringLiteral("rec-2")); }, 2000));

    status.setFetcher([](const DataStore&) -> std::vector<Lumaveil> { throw tovrani::Error(QStringLiteral("locked")); });
    // LOCAL-1, ID-9 and rec-9 are still in the set here, so finding it empty afterwards proves
    // that it was cleared. This is the opposite of the fetch controller, which keeps its last
    // results when a fetch fails.
    status.reloadDownloadedIDs();
    EXPECT_TRUE(status.downloadedIDs.value().isEmpty()) << "a failed fetch counts nothing as stored";
}

namespace {

// The base class is constructed first, so `downloads` and `store` exist when the status store
// takes them. The services capture `this`, so the world has to outlive them and must stay where it
// is while they are in use.
struct MenuWorld : CardWorld {
    LumaveilCardStatusStore status{downloads, store};
    QStringList favorites;
    std::vector<std::pair<QString, bool>> favoriteCalls;
    QStringList downloadsStarted;
    QStringList cancelled;
    // Read at the time of the call, so a test can switch it on after it has built its menu.
    bool favoriteFails = false;

    LumaveilPromotionMenuServices services()
    {
        LumaveilPromotionMenuServices s;
        s.statusStore = &status;
        s.isFavorite = [this](const QString& id) { return favorites.contains(id); };
        s.setFavorite = [this](QString id, bool present) -> tovrani::Task<> {
            // Noted before the possible failure, so a test can check what was asked for even when
            // the request fails.
            favoriteCalls.emplace_back(id, present);
            if (favoriteFails)
                throw tovrani::Error(QStringLiteral("offline"));
            // Setting a favourite that is already there adds no second entry, so repeating a
            // request leaves the list as it was.
            if (present && !favorites.contains(id))
                favorites << id;
            if (!present)
                favorites.removeAll(id);
            co_return;
        };
        // Only notes the id and leaves the download table alone, so an item keeps its downloading
        // state after it is cancelled here.
        s.cancelDownload = [this](const QString& id) { cancelled << id; };
        s.startDownload = [this](QString id) -> tovrani::Task<> {
            downloadsStarted << id;
            co_return;
        };
        return s;
    }
};

QStringList menuTitles(const std::vector<LumaveilPromotionMenuItem>& items)
{
    QStringList names;
    for (const auto& item : items)
        names << item.title;
    return names;
}

} // namespace

// Each menu is built from the states at the moment of the call. Stored, downloading and favourite
// are separate facts, and the cases cover how they combine, including an item that is both stored
// and downloading.
TEST(CatalogCardMenuTest, EntriesFollowTheStoredDownloadingAndFavouriteStates)
{
    MenuWorld world;
    // Identifier and record name differ, and the menus below ask for "stored", so the item is
    // recognised by its record name.
    Lumaveil stored = storedRow(QStringLiteral("ID-1"), QStringLiteral("stored"));
    world.store.saveLumaveil(stored);
    world.favorites << QStringLiteral("fav");
    world.downloads.downloads = DownloadManager::Downloads{
        {QStringLiteral("stored"), std::make_shared<DownloadOperation>()}, {QStringLiteral("busy"), std::make_shared<DownloadOperation>()}};
    const auto services = world.services();

    EXPECT_EQ(menuTitles(makeLumaveilPromotionMenu(QStringLiteral("stored"), services)), QStringList({"Favorite"}))
        << "the first menu loads the stored set first; downloads arrive a turn later";
    EXPECT_TRUE(world.status.hasLoadedDownloadedIDs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.status.downloadingIDs.value().size() == 2; }, 2000));

    struct Case {
        const char* id;
        QStringList titles;
    };
    // "new" is neither stored nor downloading and can be downloaded. "busy" is downloading and can
    // be cancelled. "stored" is in both sets, and the running download wins: it gets the cancel
    // entry, not the shorter menu of a stored item.
    const std::vector<Case> cases{
        {"new", {"Download", "Favorite"}},
        {"fav", {"Download", "Unfavorite"}},
        {"busy", {"Cancel Download", "Favorite"}},
        {"stored", {"Cancel Download", "Favorite"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menuTitles(makeLumaveilPromotionMenu(QString::fromLatin1(c.id), services)), c.titles) << c.id;

    world.downloads.downloads = DownloadManager::Downloads{};
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.status.downloadingIDs.value().isEmpty(); }, 2000));
    EXPECT_EQ(menuTitles(makeLumaveilPromotionMenu(QStringLiteral("stored"), services)), QStringList({"Favorite"}))
        << "a stored item has the favourite entry alone";
}

TEST(CatalogCardMenuTest, ActionsDownloadCancelAndSetTheFavouriteTheTitleNames)
{
    MenuWorld world;
    world.downloads.downloads = DownloadManager::Downloads{{QStringLiteral("busy"), std::make_shared<DownloadOperation>()}};
    // A menu built before this turn would not know about the running download, and its first entry
    // would not be the cancel one that is used below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.status.downloadingIDs.value().isEmpty(); }, 2000));
    const auto services = world.services();

    auto menu = makeLumaveilPromotionMenu(QStringLiteral("new"), services);
    // The first entry is the download one, as the item is neither stored nor downloading. Its
    // action starts a task, so the result is awaited; the cancel action below is a plain call and
    // is checked straight away.
    menu[0].action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.downloadsStarted == QStringList({"new"}); }, 2000));

    makeLumaveilPromotionMenu(QStringLiteral("busy"), services)[0].action();
    EXPECT_EQ(world.cancelled, QStringList({"busy"}));

    // Built while not a favourite; favourited elsewhere before the choice: it stays a favourite.
    auto favoriteMenu = makeLumaveilPromotionMenu(QStringLiteral("new"), services);
    world.favorites << QStringLiteral("new");
    favoriteMenu.back().action();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.favoriteCalls.size() == 1; }, 2000));
    // The wanted state was fixed when the menu was built. An action that flipped the current state
    // would send false here and remove the favourite added in the meantime.
    EXPECT_EQ(world.favoriteCalls[0], std::make_pair(QStringLiteral("new"), true));
    EXPECT_TRUE(world.favorites.contains(QStringLiteral("new")));

    // Built anew, because only a fresh menu sees that the item is now a favourite.
    auto unfavoriteMenu = makeLumaveilPromotionMenu(QStringLiteral("new"), services);
    ASSERT_EQ(unfavoriteMenu.back().title, QStringLiteral("Unfavorite"));
    world.favoriteFails = true;
    // In place before the action runs, so that the message of the failing task is caught.
    platform::ScopedLogCapture capture;
    unfavoriteMenu.back().action();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !apptest::messagesContaining(capture, QStringLiteral("Could not unfavorite new: offline")).isEmpty(); }, 2000));
    // The request was sent with false and then failed, so the item is still in the favourites; the
    // failure shows in the log alone.
    EXPECT_EQ(world.favoriteCalls.back(), std::make_pair(QStringLiteral("new"), false));
}

namespace {

// Thumbnails held in memory and loads that finish when the test advances the clock.
struct ScriptedThumbnails {
    // Time moves only when a test calls advance(), so a load stays pending for as long as the test
    // needs it to.
    tovrani::FakeClock clock;
    // What can be had at once, without a load. `onDisk` holds what only a load can deliver, and an
    // id in neither map stands for a thumbnail that cannot be had.
    std::map<QString, CatalogThumbnail> cache;
    std::map<QString, CatalogThumbnail> onDisk;
    // Ids in the order their loads began; still empty when the cached pictures were enough.
    QStringList loads;

    // The functions refer back to this object, so it has to outlive the surfaces that use them.
    // The tests declare it first for that reason.
    CardThumbnailSource source()
    {
        CardThumbnailSource s;
        s.cached = [this](const QString& id) -> std::optional<CatalogThumbnail> {
            auto it = cache.find(id);
            return it == cache.end() ? std::nullopt : std::optional(it->second);
        };
        // The id is taken by value because the coroutine uses it again after the sleep, when a
        // reference could be dangling. The captured `this` is reached through the lambda object,
        // which must also still exist by then.
        s.load = [this](QString id) -> tovrani::Task<std::optional<CatalogThumbnail>> {
            loads << id;
            co_await tovrani::sleep(clock, 100ms);
            // Looked up after the sleep, so the answer depends on the map's contents when the load
            // finishes, not when it began.
            auto it = onDisk.find(id);
            co_return it == onDisk.end() ? std::nullopt : std::optional(it->second);
        };
        return s;
    }
};

} // namespace

// Four surfaces take the ways a card can end up: a picture from memory, one loaded after the id
// has changed, one that cannot be had and a card without an id. Each is checked for both its
// picture and its loading state, since the two do not always change together.
TEST(CatalogCardSurfaceTest, ACachedThumbnailShowsOnTheFirstFrameAndALateLoadForAnOldIdIsDropped)
{
    ScriptedThumbnails thumbnails;
    thumbnails.cache[QStringLiteral("cached")] = {QStringLiteral("/tmp/cached.heic"), {}};
    thumbnails.onDisk[QStringLiteral("slow")] = {QStringLiteral("/tmp/slow.heic"), {}};
    thumbnails.onDisk[QStringLiteral("next")] = {QStringLiteral("/tmp/next.heic"), {}};

    LumaveilCardSurface cached;
    cached.setSource(thumbnails.source());
    cached.setThumbnailId(QStringLiteral("cached"));
    EXPECT_EQ(cached.image()->path, QStringLiteral("/tmp/cached.heic")) << "in the first frame, before any load";
    // The picture is already there, yet loading ends only after the card has come on screen and
    // the turns below have run.
    EXPECT_TRUE(cached.isLoading());
    cached.setOnScreen(true);
    processTurns();
    EXPECT_FALSE(cached.isLoading());
    EXPECT_FALSE(cached.fadesIn()) << "a picture from memory is set without animation";
    EXPECT_TRUE(thumbnails.loads.isEmpty());

    LumaveilCardSurface recycled;
    recycled.setSource(thumbnails.source());
    recycled.setThumbnailId(QStringLiteral("slow"));
    recycled.setOnScreen(true);
    processTurns();
    EXPECT_TRUE(recycled.isLoading());
    EXPECT_FALSE(recycled.image());
    // The load for "slow" is still asleep on the clock when the card gets its new id, which is
    // what happens to a card reused while scrolling.
    recycled.setThumbnailId(QStringLiteral("next"));
    // Goes past the 100 ms each load sleeps, so nothing but the changed id can keep the old
    // picture out.
    thumbnails.clock.advance(150ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recycled.isLoading(); }, 2000));
    // More turns after loading has ended, so a late result for "slow" would have the chance to
    // overwrite the picture before the check.
    processTurns();
    EXPECT_EQ(recycled.image()->path, QStringLiteral("/tmp/next.heic")) << "the late picture of the old id never lands";
    EXPECT_TRUE(recycled.fadesIn());

    LumaveilCardSurface missing;
    missing.setSource(thumbnails.source());
    missing.setThumbnailId(QStringLiteral("gone"));
    missing.setOnScreen(true);
    thumbnails.clock.advance(150ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !missing.isLoading(); }, 2000));
    EXPECT_FALSE(missing.image()) << "a thumbnail that cannot be had ends loading without a picture";

    LumaveilCardSurface empty;
    empty.setSource(thumbnails.source());
    empty.setOnScreen(true);
    // Being on screen is not enough to start loading: without an id there is nothing to load, so
    // no wait is needed either.
    EXPECT_FALSE(empty.isLoading());

    recycled.setOnScreen(false);
    EXPECT_FALSE(recycled.image()) << "off screen the card holds no picture";
}

TEST(CatalogCardSwitchesTest, TheFullCardTiltsUnlessNoCardParallaxAndTracesItsChangesOnlyWhileTracingIsOn)
{
    struct Case {
        QString perfMode;
        QString viewChanges;
        bool parallax;
        bool traces;
    };
    // The first case gives empty values and gets the defaults: tilt on, tracing off. The second
    // finds noCardParallax as the second item of a comma list, despite the space before it. The
    // third shows that upper or lower case does not matter and that "off" does not turn tracing
    // on.
    const Case cases[] = {
        {QString(), QString(), true, false},
        {QStringLiteral("noAtmosphere, noCardParallax"), QStringLiteral("1"), false, true},
        {QStringLiteral("NOCARDPARALLAX"), QStringLiteral("off"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perfMode.toStdString() + " / " + c.viewChanges.toStdString());
        QTemporaryDir folder;
        platform::UserDefaults defaults(QStringLiteral("com.tovrani.Lumaveil"), folder.path());
        // The switches read their variables through this function, so each case sets its own
        // values without touching the process environment. A name not listed here counts as not
        // set.
        PerformanceSwitches switches(
            [&](const char* name) -> std::optional<QString> {
                if (qstrcmp(name, "LUMAVEIL_DISCOVER_PERF_MODE") == 0)
                    return c.perfMode;
                if (qstrcmp(name, "LUMAVEIL_VIEW_CHANGES_DIAGNOSTICS") == 0)
                    return c.viewChanges;
                return std::nullopt;
            },
            defaults);
        // Installed before the card is created. The harness is declared later and so destroyed
        // earlier, which means the card is gone before the switches are.
        ScopedPerformanceSwitches scoped(switches);
        tovrani::QuickHarness harness;
        QObject* root = nullptr;
        // The card is created inside the capture because the first trace lines are expected from
        // its creation.
        const QString output = apptest::captureStdout([&] {
            root = harness.loadData(R"(
                import QtQuick
                import Lumaveil.App
                CatalogCardView {
                    width: 320; height: 200
                    title: "Ocean Calm"
                    thumbnailId: "thumb-demo1"
                    lumaveilId: "demo1"
                }
            )",
                {}, {400, 280});
            // Leaves the lambda only. The test itself stops at the assertion after the capture,
            // which prints the load errors.
            if (!root)
                return;
            root->setProperty("title", QStringLiteral("Neon City"));
            root->setProperty("isHovered", true);
            // Run before the capture ends, so that output written on a later turn is still part of
            // it.
            processTurns();
        });
        ASSERT_TRUE(root) << harness.errors().toStdString();
        EXPECT_EQ(root->property("hasParallax").toBool(), c.parallax);
        if (c.traces) {
            EXPECT_TRUE(output.contains(QStringLiteral("[ViewChanges] LumaveilCardView lumaveilId=demo1\nLumaveilCardView: @self changed.\n")))
                << output.toStdString();
            EXPECT_TRUE(output.contains(QStringLiteral("LumaveilCardView: title changed.\n"))) << output.toStdString();
            EXPECT_TRUE(output.contains(QStringLiteral("LumaveilCardView: hoverState changed.\n"))) << output.toStdString();
        } else {
            EXPECT_FALSE(output.contains(QStringLiteral("[ViewChanges]"))) << output.toStdString();
        }
    }
}

TEST(CatalogCardPictureTest, ThePlaceholderPulsesOnlyWhileItShows)
{
    // A real picture in a folder of the test's own: the card reads it once the load ends.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("slow.png"));
    QImage picture(64, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path));
    ScriptedThumbnails thumbnails;
    thumbnails.onDisk[QStringLiteral("slow")] = {path, {}};
    LumaveilCardSurface surface;
    surface.setSource(thumbnails.source());
    tovrani::QuickHarness harness;
    QObject* root = harness.loadData(R"(
        import QtQuick
        import Lumaveil.App
        CatalogCardPicture { width: 320; height: 200; title: "Ocean Calm" }
    )",
        {{QStringLiteral("surface"), QVariant::fromValue(&surface)}}, {400, 280});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickItem* placeholder = harness.find<QQuickItem>(QStringLiteral("catalogCardPlaceholder"));
    ASSERT_TRUE(placeholder);
    QObject* pulse = nullptr;
    // The pulse is recognised by its `loops` property. It is searched for among the QObject
    // children, as childItems() lists visual items only and would leave an animation out.
    for (QObject* child : placeholder->children()) {
        if (child->metaObject()->indexOfProperty("loops") >= 0)
            pulse = child;
    }
    ASSERT_TRUE(pulse);
    // Reads the property anew at each call, so the same check serves before, during and after the
    // load.
    const auto pulsing = [&] { return pulse->property("running").toBool(); };

    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_FALSE(pulsing()) << "a card with nothing to load redraws nothing";
    surface.setThumbnailId(QStringLiteral("slow"));
    surface.setOnScreen(true);
    processTurns();
    ASSERT_TRUE(surface.isLoading());
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_TRUE(pulsing());
    thumbnails.clock.advance(150ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !surface.isLoading(); }, 2000));
    processTurns();
    EXPECT_FALSE(pulsing()) << "the pulse stops with the load";
}

// A picture of one-point stripes on a card of its size: drawn a texel a pixel, the stripes stay sharp (a
// texture at twice the size drawn at half without mipmaps would blur and alias them). Once the opaque
// picture shows, the card's tint and the shadow's part under it are no longer drawn; while it loads
// both show through the placeholder.
TEST(CatalogCardPictureTest, ThePictureIsDrawnATexelAPixelAndNothingIsFilledUnderIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("stripes.png"));
    QImage stripes(320, 200, QImage::Format_RGB32);
    // Even columns are black and odd ones white, the finest pattern there is: any scaling or shift
    // by part of a pixel mixes neighbours into grey. PNG keeps the values exactly.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    ASSERT_TRUE(stripes.save(path));
    ScriptedThumbnails thumbnails;
    thumbnails.onDisk[QStringLiteral("stripes")] = {path, {}};
    LumaveilCardSurface surface;
    surface.setSource(thumbnails.source());
    tovrani::QuickHarness harness;
    QObject* root = harness.loadData(R"(
        import QtQuick
        import Lumaveil.App
        Rectangle {
            id: page
            color: "#ff00ff"
            required property LumaveilCardSurface surface
            CatalogCardPicture { x: 40; y: 40; width: 320; height: 200; surface: page.surface }
        }
    )",
        {{QStringLiteral("surface"), QVariant::fromValue(&surface)}}, {400, 280});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* shadow = harness.find<QQuickItem>(QStringLiteral("catalogCardShadow"));
    auto* tint = harness.find<QQuickItem>(QStringLiteral("catalogCardTint"));
    auto* picture = harness.find<QQuickItem>(QStringLiteral("catalogCardImage"));
    ASSERT_TRUE(shadow && tint && picture);

    surface.setThumbnailId(QStringLiteral("stripes"));
    surface.setOnScreen(true);
    processTurns();
    EXPECT_TRUE(tint->isVisible()) << "loading: the tint and the whole shadow show through the placeholder";
    EXPECT_FALSE(shadow->property("coveredByCard").toBool());

    thumbnails.clock.advance(150ms);
    // Advancing the clock ends the load, but the picture still has to fade in, and the shadow
    // counts as covered only after that. Hence a wait on the shadow rather than on the loading
    // state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shadow->property("coveredByCard").toBool(); }, 5000)) << "the picture faded in";
    EXPECT_FALSE(tint->isVisible());
    // The picture is decoded at the card's own size, 320 by 200, so one texel falls on one pixel.
    EXPECT_EQ(picture->property("sourceSize").toSize(), QSize(320, 200));

    const QImage image = harness.grab();
    ASSERT_FALSE(image.isNull());
    int blurred = 0;
    // The card covers x from 40 to 359. The scan runs from 60 to 339 at half its height, 20 pixels
    // clear of either side, so the card's edges do not count.
    for (int x = 40 + 20; x < 40 + 300; ++x) {
        const int level = qRed(image.pixel(x, 40 + 100));
        // Adds one for each pixel that is neither nearly black nor nearly white, with three levels
        // of tolerance at both ends. Two stripes blended evenly would give about 127 and be
        // counted.
        blurred += level > 3 && level < 252;
    }
    EXPECT_EQ(blurred, 0) << "each stripe is one pixel, black or white";
    // Column 21 of the picture is odd and so white, column 22 black. Stripes moved by one whole
    // pixel would pass the count above but fail here, and so would the magenta page, whose red is
    // also 255.
    EXPECT_EQ(image.pixel(40 + 21, 40 + 100), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(40 + 22, 40 + 100), qRgb(0, 0, 0));
}
