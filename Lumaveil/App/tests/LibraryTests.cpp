/*
 * Drives the library page and its models against a LibraryWorld: each page test seeds stored rows,
 * catalog records and favourites, builds a model from world.services(), acts as a user would, then
 * reads back the model, the calls the world recorded and the captured log lines. Loads, deletions
 * and dialogs finish through the Qt event loop, so tests wait on a condition with a timeout before
 * they assert, and often take a log line as the sign that a step has ended. Seeding and service
 * overrides therefore come before the page or inspector is built. The later tests work without a
 * page: they swap the shared PreviewManager's media service and player factory, or render
 * thumbnails from images made in memory.
 */
#include "Lumaveil/App/tests/LibraryTestSupport.h"

#include "Lumaveil/App/Launch/LibraryFixture.h"
#include "Lumaveil/App/Library/LibraryInspectorModel.h"
#include "Lumaveil/App/Library/LibraryPreviewPlayers.h"
#include "Lumaveil/App/Library/LibraryQuickLookModel.h"
#include "Lumaveil/App/Library/LibraryThumbnailImage.h"
#include "Lumaveil/App/Library/LibraryTileModel.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "Platform/Media/PlayerBackendCompletion.h"
#include "Platform/Media/PlayerBackendFake.h"
#include "Platform/Screens/FakeScreenProvider.h"
#include "TovraniFoundation/Concurrency/Clock.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

#include <limits>

#include <unistd.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

using namespace lumaveil;
using namespace lumaveil::librarytest;

namespace {

// Google Test builds a new fixture for each test, so no rows, settings or recorded calls carry
// over from one test to the next. The trailing underscore keeps the name apart from the
// LibraryFixture class used below. The aliases further down are all this one type; they exist
// because TEST_F takes the suite's name from the name it is given.
struct LibraryFixture_ : ::testing::Test {
    LibraryWorld world;

    // Starts the load but does not wait for it, so callers follow with loaded() or another wait.
    // The page works on services of this fixture's world; as a local of the test body it is
    // destroyed before the fixture, and so before the world.
    std::unique_ptr<LibraryPageModel> makePage()
    {
        auto page = std::make_unique<LibraryPageModel>(world.services());
        page->appear();
        page->refresh();
        return page;
    }
    // Needs both an idle page and the exact count, so a page that settles with the wrong number of
    // items fails by timing out after five seconds. It cannot tell two lists of equal length
    // apart; tests that switch between such lists wait for a particular id instead.
    static bool loaded(LibraryPageModel& page, size_t count)
    {
        return QTest::qWaitFor([&] { return !page.isLoading() && page.shownItems().size() == count; }, 5000);
    }
    // Ids in the order the page shows them. An index into this list is therefore also the position
    // that the arrow key test compares with currentIndex().
    static QStringList shownIds(LibraryPageModel& page)
    {
        QStringList ids;
        for (const auto& item : page.shownItems())
            ids.append(item.id());
        return ids;
    }
    // Ten rows, r0 newest … r9 oldest.
    void addTen()
    {
        // The third argument falls by 1000 a row, from 100000 for r0 to 91000 for r9, so in
        // newest-first order a row's number is also its position.
        for (int i = 0; i < 10; ++i)
            world.addRow(QStringLiteral("r%1").arg(i), QStringLiteral("Row %1").arg(i), 100000 - i * 1000);
    }
};

using LibraryItemModel = LibraryFixture_;

TEST_F(LibraryItemModel, IdentityLogLinesSectionsAndSwitches)
{
    Lumaveil bare;
    bare.width = 640;
    bare.height = 360;
    bare.duration = 1.5;
    bare.fileSize = 42;
    const LibraryItem item = LibraryItem::local(bare);
    // The test sets no identifier, so the item has to come with one, and it must be the same one
    // that its lumaveil carries. Otherwise the item and its stored row could not be matched by id.
    EXPECT_FALSE(item.id().isEmpty());
    EXPECT_EQ(item.id(), item.lumaveil()->identifier.value_or(QString()));
    EXPECT_EQ(item.logDescription(), "id=" + item.id() + " source=local recordID=nil media=unknown size=640x360 duration=1.50 bytes=42");

    const LibraryItem remote = LibraryItem::remote(LumaveilRecord(world.addRecord("rec-1", "Dunes")));
    EXPECT_EQ(remote.id(), "rec-1");
    EXPECT_EQ(remote.kindName(), "remote");
    EXPECT_EQ(remote.logDescription(), "id=rec-1 source=remote media=video size=3840x2160 duration=0.00 bytes=0");

    // The label and the raw value of a section differ: all is shown as "Library" but stored as
    // "All". The raw value is the key of the remembered-item map in the settings, and reading it
    // back is case sensitive.
    EXPECT_EQ(libraryLabel(LibrarySection::all), "Library");
    EXPECT_EQ(libraryLabel(LibrarySection::favorites), "Favorites");
    EXPECT_EQ(rawValue(LibrarySection::all), "All");
    EXPECT_FALSE(fromRawValue<LibrarySection>("all").has_value());

    EXPECT_FALSE(LibraryFixture::isRequested({"Lumaveil", "--library-fixture=1"}));
    EXPECT_TRUE(LibraryFixture::isRequested({"Lumaveil", "--catalog-read-probe"}));

    EXPECT_TRUE(PreviewSource::local(QUrl("file:///a.mov")) == PreviewSource::local(QUrl("file:///a.mov")));
    // Two sources of different kinds stay unequal even when neither of them points at anything.
    EXPECT_FALSE(PreviewSource::local(QUrl()) == PreviewSource::cloud(platform::RecordID()));
    EXPECT_EQ(PreviewSource::cloud(platform::RecordID("p-1")).logDescription(), "source=cloudKit recordID=p-1");
}

TEST_F(LibraryItemModel, SortOptionsAreStrictOrdersThatKeepRemoteItemsAfterStoredOnes)
{
    // The kinds are interleaved on purpose (remote, stored, remote, stored), so an order that
    // merely kept the input would fail. The dates are 1000 for "old" and 5000 for "new".
    LibraryItems items;
    items.push_back(LibraryItem::remote(LumaveilRecord(world.addRecord("remote-a", "b title"))));
    items.push_back(LibraryItem::local(world.addRow("old", "A Title", 1000)));
    items.push_back(LibraryItem::remote(LumaveilRecord(world.addRecord("remote-b", "C title"))));
    Lumaveil wide = world.addRow("new", "c", 5000);
    // Only the returned copy is resized, not the row in the store. That is enough here, since the
    // sort sees nothing but the items it is handed.
    wide.width = 2560;
    wide.height = 1440;
    items.push_back(LibraryItem::local(wide));

    auto ids = [](const LibraryItems& sorted) {
        QStringList list;
        for (const auto& item : sorted)
            list.append(item.id());
        return list;
    };
    // Newest and Oldest swap the two stored rows, yet the remote items stay last and in the same
    // order both times. Reversing the whole list would put them first.
    EXPECT_EQ(ids(sortedLibraryItems(items, *librarySortOption("Newest"))), QStringList({"new", "old", "remote-a", "remote-b"}));
    EXPECT_EQ(ids(sortedLibraryItems(items, *librarySortOption("Oldest"))), QStringList({"old", "new", "remote-a", "remote-b"}));
    // Titles compare without regard to case and mix both kinds: "A Title", "b title", "c", "C
    // title". A case-sensitive order would place "C title" ahead of "b title".
    EXPECT_EQ(ids(sortedLibraryItems(items, *librarySortOption("Title"))), QStringList({"old", "remote-a", "new", "remote-b"}));
    // 3840×2160 records first, then 2560×1440, then 1920×1080.
    EXPECT_EQ(ids(sortedLibraryItems(items, *librarySortOption("Size"))), QStringList({"remote-a", "remote-b", "new", "old"}));
    for (const auto& option : librarySortOptions()) {
        // Standard sorting algorithms require that no item comes before itself. A comparator that
        // uses "less or equal" breaks this rule, and the sort's behaviour is then undefined.
        for (const auto& a : items)
            EXPECT_FALSE(option.comparator(a, a)) << option.title.toStdString();
    }
}

using LibraryPageSelection = LibraryFixture_;

TEST_F(LibraryPageSelection, ClicksAndModifierClicksFollowDisplayOrder)
{
    addTen();
    auto page = makePage();
    ASSERT_TRUE(loaded(*page, 10));
    // Display order is the sort's: oldest first.
    page->setSelectedSort("Oldest");
    ASSERT_EQ(shownIds(*page).first(), "r9");

    // With the oldest first the page shows r9, r8, r7, r6, r5 and so on. The plain click sets the
    // anchor at r8, and the Shift-click takes everything from there to r5, four items, while the
    // inspector follows the item clicked last.
    page->tapItem("r8");
    page->tapItem("r5", Qt::ShiftModifier);
    EXPECT_EQ(page->selectionState().selectedIds(), QSet<QString>({"r8", "r7", "r6", "r5"}));
    EXPECT_EQ(page->inspectorState().item()->id(), "r5");

    // Ctrl-click toggles, clears the anchor and leaves the inspector alone; Shift-click then selects the target alone.
    page->tapItem("r2", Qt::ControlModifier);
    EXPECT_TRUE(page->selectionState().contains("r2"));
    EXPECT_EQ(page->inspectorState().item()->id(), "r5");
    page->tapItem("r0", Qt::ShiftModifier);
    EXPECT_EQ(page->selectionState().selectedIds(), QSet<QString>({"r0"}));

    // Each section's remembered item is in the settings file.
    platform::UserDefaults reread(MainSettings::suiteName, world.config.path());
    // A second UserDefaults opened on the same path reads what was written to disk, so a value
    // held only in the page's memory would not pass.
    MainSettings settings(reread);
    // One id is kept for a section, not the whole selection: the clicks before r0 have been
    // overwritten, and Favorites has no entry because nothing was selected there.
    EXPECT_EQ(settings.librarySelectedItemIdsBySection().value(), (std::map<QString, QString>{{"All", "r0"}}));

    // A section switch clears the inspector and the selection, keeps the remembered item.
    platform::ScopedLogCapture capture;
    page->setSection(int(LibrarySection::favorites));
    EXPECT_FALSE(page->hasInspectorItem());
    EXPECT_TRUE(page->selectionState().selectedIds().isEmpty());
    // The logged count is the selection before the switch, r0 alone, although the selection itself
    // is already empty by the time it is checked above.
    EXPECT_TRUE(anyContains(messages(capture), "[LibraryLayout] sectionChange section=Favorites selectedCount=1"));
    EXPECT_EQ(page->inspectorState().selectedItemId(LibrarySection::all), "r0");
}

// "Show in Library": the page asked for an item selects it once it shows it, in the whole library when
// the favourites were shown, scrolls to it, and answers the request once.
TEST_F(LibraryPageSelection, AnItemAskedForIsSelectedAndScrolledToOnceItShows)
{
    addTen();
    // The request and its answer are plain locals captured by reference. They are declared before
    // the page so that they outlive it, and revealed() clears the request, so later calls to
    // itemToReveal() find nothing to do.
    std::optional<QString> requested = QStringLiteral("r6");
    int answers = 0;
    LibraryServices services = world.services();
    services.itemToReveal = [&] { return requested; };
    services.revealed = [&] {
        ++answers;
        requested.reset();
    };
    // The remembered section is set before the page exists, so the page opens on the favourites
    // and has to move to the whole library by itself to reach r6.
    world.settings->librarySelectedSection().set(LibrarySection::favorites);
    LibraryPageModel page(services);
    QSignalSpy scrolls(&page, &LibraryPageModel::scrollRequested);
    page.appear();
    page.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000)) << "the item was never selected";
    EXPECT_EQ(page.section(), int(LibrarySection::all));
    ASSERT_TRUE(page.inspectorState().item());
    EXPECT_EQ(page.inspectorState().item()->id(), "r6");
    EXPECT_EQ(page.selectionState().selectedIds(), QSet<QString>({"r6"}));
    ASSERT_FALSE(scrolls.isEmpty());
    EXPECT_EQ(scrolls.last().at(0).toString(), "r6");
    // Loads the same rows again after the request has been answered. A page that selected the item
    // on each load would raise the count to 2.
    page.refresh();
    ASSERT_TRUE(loaded(page, 10));
    EXPECT_EQ(answers, 1);
}

TEST_F(LibraryPageSelection, ArrowKeysMoveByCellsAndRowsAndBeepAtEdges)
{
    addTen();
    auto page = makePage();
    ASSERT_TRUE(loaded(*page, 10));
    // Four columns lay the ten items out as positions 0 to 3, 4 to 7 and 8 to 9. The short last
    // row is what gives the downward moves their edge cases.
    page->setColumnCount(4);
    auto at = [&](int position) { page->tapItem(shownIds(*page)[position]); };
    // Dereferences the remembered id, so it may be called only after an item has been tapped in
    // the whole library.
    auto position = [&] { return int(shownIds(*page).indexOf(*page->inspectorState().selectedItemId(LibrarySection::all))); };

    struct Case {
        int from;
        int offset;
        int to; // -1: beeps and stays
    };
    // An offset is either a step in cells or one of the row constants, which the page resolves
    // with its column count. Down from 6 would be 10, past the end, but a row lies below, so the
    // move lands on the last item, 9. Down from 9 has no row below and beeps. Up from 5 gives 1,
    // up from 3 leaves the grid, and one cell on from 4 crosses into position 5 of the same row.
    const Case cases[] = {
        {9, LibraryQuickLookState::rowDown, -1},
        {6, LibraryQuickLookState::rowDown, 9},
        {2, LibraryQuickLookState::rowDown, 6},
        {3, LibraryQuickLookState::rowUp, -1},
        {0, -1, -1},
        {9, 1, -1},
        {5, LibraryQuickLookState::rowUp, 1},
        {4, 1, 5},
    };
    for (const Case& c : cases) {
        at(c.from);
        // The count is taken after the tap, so the comparison covers navigate() alone.
        const int beeps = world.beeps;
        page->navigate(c.offset, false);
        if (c.to < 0) {
            EXPECT_EQ(world.beeps, beeps + 1) << c.from << " " << c.offset;
            EXPECT_EQ(position(), c.from);
        } else {
            EXPECT_EQ(world.beeps, beeps);
            EXPECT_EQ(position(), c.to) << c.from << " " << c.offset;
            // A move has to carry everything along together: the single selected item, the scroll
            // target and the current index. If one lagged behind, the next arrow key or the grid's
            // scrolling would start from the wrong tile.
            EXPECT_EQ(page->selectionState().selectedIds(), QSet<QString>({shownIds(*page)[c.to]}));
            EXPECT_EQ(page->quickLookState().scrollTargetId(), shownIds(*page)[c.to]);
            EXPECT_EQ(page->currentIndex(), c.to);
        }
    }
    // Shift-arrow extends from the anchor.
    at(1);
    // Two steps are needed to tell the anchor from the moving end. The anchor stays at r1 while
    // the end goes to r2 and then r3; extending from the last item reached would lose r1.
    page->navigate(1, true);
    page->navigate(1, true);
    EXPECT_EQ(page->selectionState().selectedIds(), QSet<QString>({"r1", "r2", "r3"}));
}

TEST_F(LibraryPageSelection, KeyMonitorRoutesSpaceEscapeAndArrows)
{
    addTen();
    auto page = makePage();
    ASSERT_TRUE(loaded(*page, 10));
    // handleKey() returns true when the key is consumed and false when it should go on to whatever
    // has the focus. The card opens, moves and closes through the event loop, so those effects are
    // waited for after the call.
    auto& keys = page->quickLookState();
    // Escape with the card closed passes.
    EXPECT_FALSE(keys.handleKey(Qt::Key_Escape, {}, false));
    // Space without a selection is consumed and opens nothing.
    EXPECT_TRUE(keys.handleKey(Qt::Key_Space, {}, false));
    // Lets an opening that was queued take place. Without this the check below would pass simply
    // because nothing had run yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isQuickLookOpen());

    page->tapItem("r3");
    // A focused text field or control keeps Space; modifiers make it another key.
    EXPECT_FALSE(keys.handleKey(Qt::Key_Space, {}, true));
    EXPECT_FALSE(keys.handleKey(Qt::Key_Space, Qt::ControlModifier, false));
    EXPECT_TRUE(keys.handleKey(Qt::Key_Space, {}, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isQuickLookOpen(); }, 2000));
    // Quick look dims every other tile.
    const auto& grid = *page->grid();
    EXPECT_FALSE(grid.data(grid.index(grid.indexOf("r3")), LibraryGridModel::DimmedRole).toBool());
    EXPECT_TRUE(grid.data(grid.index(grid.indexOf("r4")), LibraryGridModel::DimmedRole).toBool());

    // Arrows move the card with the selection.
    EXPECT_TRUE(keys.handleKey(Qt::Key_Right, {}, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->quickLook()->itemId() == "r4"; }, 2000));
    // While the inspector owns the keys, the same arrow and Space that were consumed a moment ago
    // are passed on. The flag is cleared again before Escape is tried, so that the key reaches the
    // card.
    keys.inspectorOwnsKeys = true;
    EXPECT_FALSE(keys.handleKey(Qt::Key_Right, {}, false));
    EXPECT_FALSE(keys.handleKey(Qt::Key_Space, {}, false));
    keys.inspectorOwnsKeys = false;

    EXPECT_TRUE(keys.handleKey(Qt::Key_Escape, {}, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isQuickLookOpen(); }, 2000));
    EXPECT_FALSE(grid.data(grid.index(grid.indexOf("r4")), LibraryGridModel::DimmedRole).toBool());

    // Leaving the page has to end the key monitoring too, or arrows and Space would still be taken
    // on behalf of a page that is no longer shown.
    page->disappear();
    EXPECT_FALSE(keys.isMonitoring());
    EXPECT_FALSE(page->hasInspectorItem());
}

using LibraryData = LibraryFixture_;

TEST_F(LibraryData, FavoritesSplitIntoStoredAndCatalogItems)
{
    world.addRow("stored-old", "Stored old", 1000);
    world.addRow("stored-new", "Stored new", 2000);
    world.addRow("other", "Not a favourite", 3000);
    world.addRecord("cloud-1", "Cloud one");
    // Listed in an order unlike the expected one, so the page has to sort. Two of the ids are
    // stored, and two are not: cloud-1 has a catalog record, cloud-gone has neither row nor record
    // and drops out without an error.
    world.favorites = QStringList({"cloud-gone", "stored-old", "cloud-1", "stored-new"});
    auto page = makePage();
    ASSERT_TRUE(loaded(*page, 3));

    platform::ScopedLogCapture capture;
    page->setSection(int(LibrarySection::favorites));
    // The library and the favourites both hold three items here, so loaded() could not tell them
    // apart. Only the favourites can show cloud-1, which makes its arrival the sign that the new
    // list is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading() && page->item("cloud-1").has_value(); }, 5000));
    QStringList ids;
    for (const auto& item : page->viewModel().items())
        ids.append(item.id() + ":" + item.kindName());
    // Stored favourites in the library's newest-first order, then the catalog's.
    EXPECT_EQ(ids, QStringList({"stored-new:local", "stored-old:local", "cloud-1:remote"}));
    // Both missing ids travel in one request; a fetch for each id would count 2.
    EXPECT_EQ(world.recordFetches, 1);
    const QStringList lines = messages(capture);
    EXPECT_TRUE(anyContains(lines, "[LibraryData] favoritesLoad split local=2 missingRemote=2"));
    EXPECT_TRUE(anyContains(lines, "[LibraryData] favoritesLoad fetchedRemote=1"));

    // The cloud item is downloaded: the inspector moves to the stored row.
    page->tapItem("cloud-1");
    ASSERT_EQ(page->inspectorState().item()->kindName(), "remote");
    world.addRow("cloud-1", "Cloud one", 4000);
    // The list of favourites is unchanged, but sending it makes the page split it again, and this
    // time cloud-1 is found in the store. The total stays 3 because the stored row replaces the
    // remote item instead of joining it.
    world.favoriteChanges.send(world.favorites.value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return anyContains(messages(capture), "[LibraryLayout] inspectorRemoteToLocal id=cloud-1 total=3"); }, 5000))
        << messages(capture).join("\n").toStdString();
    EXPECT_EQ(page->inspectorState().item()->kindName(), "local");

    // Deleted and no longer a favourite: the inspector clears.
    world.library->deleteLumaveil(QStringLiteral("cloud-1"));
    // Both steps are needed before the change is sent. The catalog record still exists, so an id
    // that had lost its row but stayed a favourite would come back as a remote item and keep the
    // inspector filled.
    world.favorites = QStringList({"stored-old", "stored-new"});
    world.favoriteChanges.send(world.favorites.value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return anyContains(messages(capture), "[LibraryLayout] clearInspectorMissing id=cloud-1"); }, 5000));
    EXPECT_FALSE(page->hasInspectorItem());
}

TEST_F(LibraryData, NoFavoritesMakesNoCloudCallAndOnlyTheLastOfTwoChangesPublishes)
{
    world.addRow("a", "A", 1000);
    world.settings->librarySelectedSection().set(LibrarySection::favorites);
    platform::ScopedLogCapture capture;
    auto page = makePage();
    EXPECT_EQ(page->section(), int(LibrarySection::favorites));
    // The log line is the proof that the load ran to its end. The zero fetches checked next would
    // also hold for a page that had not started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return anyContains(messages(capture), "[LibraryData] favoritesLoad empty"); }, 5000));
    EXPECT_EQ(world.recordFetches, 0);
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->emptyStateTitle(), "No Favorites Yet");
    EXPECT_EQ(page->emptyStateIcon(), "heart");

    world.addRecord("first", "First");
    world.addRecord("second", "Second");
    // Created after the empty load has finished, so it counts only what the two changes below
    // publish.
    QSignalSpy published(&page->viewModel(), &LibraryViewModel::itemsPublished);
    // No event loop runs between the two sends, so the second change arrives before the first has
    // an answer. Both requests still reach the catalog, which is why the wait asks for two
    // fetches; the single publication shows that the result for "first" was dropped.
    world.favorites = QStringList({"first"});
    world.favoriteChanges.send({"first"});
    world.favorites = QStringList({"second"});
    world.favoriteChanges.send({"second"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.recordFetches == 2 && !page->isLoading(); }, 5000));
    ASSERT_EQ(published.count(), 1);
    ASSERT_EQ(page->viewModel().items().size(), 1u);
    EXPECT_EQ(page->viewModel().items()[0].id(), "second");
}

TEST_F(LibraryData, FailedFetchesEndTheLoadingStateAndKeepItems)
{
    world.addRow("a", "A", 1000);
    auto page = makePage();
    ASSERT_TRUE(loaded(*page, 1));
    // Swapped in only after a good load, so that there is an item on the page which the failure
    // could wrongly clear.
    page->viewModel().fetchController().setFetcher(
        [](const DataStore&) -> std::vector<LibraryStoredRow> { throw tovrani::Error(QStringLiteral("disk I/O error")); });
    platform::ScopedLogCapture capture;
    page->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return anyContains(messages(capture), "[LibraryData] fetch failed"); }, 5000));
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->shownItems().size(), 1u);

    // A cloud failure leaves the stored favourites.
    world.favorites = QStringList({"a", "cloud"});
    world.recordFetchFails = true;
    // Puts a working database fetch back, leaving the cloud request as the only thing that fails
    // in this half.
    page->viewModel().fetchController().setFetcher([](const DataStore& store) { return FetchEntity<LibraryStoredRow>::fetchAll(store); });
    page->setSection(int(LibrarySection::favorites));
    ASSERT_TRUE(QTest::qWaitFor([&] { return anyContains(messages(capture), "[LibraryData] favoritesLoad failed: The network is offline."); }, 5000));
    // Waited for separately, since the failure may be logged before the loading state ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 5000));
    EXPECT_EQ(shownIds(*page), QStringList({"a"}));
}

using LibraryActions = LibraryFixture_;

// Flattens a menu into its titles, with "-" for a separator, so that entries, order and grouping
// compare as one list. A submenu appears only by its own title; its entries are checked by passing
// them in separately.
QStringList titles(const QVariantList& menu)
{
    QStringList list;
    for (const QVariant& entry : menu) {
        const QVariantMap map = entry.toMap();
        list.append(map["type"].toString() == "separator" ? QStringLiteral("-") : map["title"].toString());
    }
    return list;
}

TEST_F(LibraryActions, MenusFollowTheSelectionAndTheItemKind)
{
    world.addRow("a", "A", 3000);
    world.addRow("b", "B", 2000);
    world.addRecord("cloud", "Cloud");
    world.favorites = QStringList({"a", "b", "cloud"});
    world.settings->librarySelectedSection().set(LibrarySection::favorites);
    auto page = makePage();
    ASSERT_TRUE(loaded(*page, 3));

    EXPECT_EQ(titles(page->contextMenu("cloud")), QStringList({"Undo Favorite"}));
    EXPECT_EQ(titles(page->contextMenu("a")), QStringList({"Undo Favorite", "-", "Publish to Community", "-", "Add to Playlist", "-", "Delete"}));

    page->tapItem("a");
    // Favourites show a, b, cloud, so the range takes all three. The menu of b, which lies inside
    // the selection, then acts on the whole of it, but its delete entry says 2: the remote item
    // has no stored row to delete.
    page->tapItem("cloud", Qt::ShiftModifier);
    ASSERT_EQ(page->selectedCount(), 3);
    EXPECT_EQ(titles(page->contextMenu("b")), QStringList({"Add to Playlist", "-", "Delete 2 Lumaveils…"}));

    // "Undo Favorite" removes the favourite; the page's title names the state it writes.
    page->performMenuAction("cloud", "unfavorite");
    page->performMenuAction("cloud", "favorite");
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.favoriteWrites.size() == 2; }, 2000));
    EXPECT_EQ(world.favoriteWrites[0], std::make_pair(QString("cloud"), false));
    EXPECT_EQ(world.favoriteWrites[1], std::make_pair(QString("cloud"), true));

    // Playlists: "Playlist" and "Playlist 1" exist, so the new one is "Playlist 2", filled and opened.
    world.playlists = {Playlist::make("Playlist", {}), Playlist::make("Playlist 1", {})};
    // Index 0 is "Add to Playlist", since the menu for several items starts with it. The submenu's
    // entries sit under "items".
    const QVariantList submenu = page->contextMenu("b")[0].toMap()["items"].toList();
    EXPECT_EQ(titles(submenu), QStringList({"Playlist", "Playlist 1", "-", "New Playlist…"}));
    page->performMenuAction("b", "newPlaylist");
    ASSERT_EQ(world.playlists.size(), 3u);
    EXPECT_EQ(world.playlists.back().name, "Playlist 2");
    // Three items are selected but only two are added, a before b in display order. The remote
    // item is left out of the playlist.
    ASSERT_EQ(world.addedToPlaylists.size(), 2u);
    EXPECT_EQ(world.addedToPlaylists[0].first, "a");
    EXPECT_EQ(world.addedToPlaylists[1].first, "b");
    EXPECT_EQ(world.shownPlaylists, std::vector<QUuid>({world.playlists.back().id}));
}

TEST_F(LibraryActions, MultiDeleteConfirmsCountsStoredItemsAndDeletesInOrder)
{
    world.addRow("a", "A", 3000);
    world.addRow("b", "B", 2000);
    world.addRow("c", "C", 1000);
    auto page = makePage();
    ASSERT_TRUE(loaded(*page, 3));
    page->tapItem("a");
    page->tapItem("c", Qt::ShiftModifier);

    // Cancel keeps everything.
    page->deleteMultiSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.dialogs.waitingCount() == 1; }, 2000));
    EXPECT_EQ(world.dialogs.alerts().last().messageText, "Delete 3 Lumaveils?");
    EXPECT_EQ(world.dialogs.alerts().last().informativeText, "This action cannot be undone.");
    // Button 1 is Cancel, and button 0 in the later answers confirms or dismisses. Each alert
    // stays open until the test answers it.
    world.dialogs.answerAlert(1);
    // Gives the page the chance to act on the answer, so the unchanged selection below means that
    // it did nothing, not that it had not got there yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->selectedCount(), 3);

    world.failingDeletes = QStringList({"b"});
    platform::ScopedLogCapture capture;
    QSignalSpy finished(page.get(), &LibraryPageModel::deletionsFinished);
    page->deleteMultiSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.dialogs.waitingCount() == 1; }, 2000));
    world.dialogs.answerAlert(0);
    // The selection empties once the deletion is confirmed, before all the items are dealt with.
    // Waiting for that first means that the next alert is the one about b and not the
    // confirmation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->selectedCount() == 0; }, 2000));
    // The failure alerts and the next item is still deleted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.dialogs.waitingCount() == 1; }, 5000));
    world.dialogs.answerAlert(0);
    // QSignalSpy::wait() notices only signals sent after it starts. The count covers the case
    // where the deletions had already finished.
    ASSERT_TRUE(finished.wait(5000) || finished.count() == 1);
    // An item is taken out of the players only when its deletion succeeded. If b were removed
    // there as well, it would vanish from the desktop while still being in the library.
    EXPECT_EQ(world.deleted, QStringList({"a", "c"}));
    EXPECT_EQ(world.removedFromPlayers, QStringList({"a", "c"}));
    EXPECT_TRUE(anyContains(messages(capture), "Failed to delete selected library item b: The disk is full."));
    EXPECT_FALSE(world.store.lumaveil("a").has_value());
    EXPECT_TRUE(world.store.lumaveil("b").has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownIds(*page) == QStringList({"b"}); }, 5000));

    // A single delete that fails logs and alerts.
    page->performMenuAction("b", "delete");
    // A single delete asks nothing first: the first alert to wait is already the failure. The
    // message also differs from the one for a selection, "library item b" against "selected
    // library item b", so the earlier line cannot satisfy the check below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.dialogs.waitingCount() == 1; }, 5000));
    EXPECT_TRUE(anyContains(messages(capture), "Failed to delete library item b: The disk is full."));
    world.dialogs.answerAlert(0);
}

TEST_F(LibraryActions, DeletedItemsLeaveTheStoreAndThePlayerConfiguration)
{
    Lumaveil a = world.addRow("a", "A", 3000);
    Lumaveil b = world.addRow("b", "B", 2000);
    Lumaveil c = world.addRow("c", "C", 1000);
    const QUuid display("{10000000-0000-4000-8000-000000000001}");
    platform::FakeScreenProvider screens;
    screens.setScreens({platform::FakeScreenProvider::makeScreen("DUMMY0", display)});
    tovrani::FakeClock clock;
    // Built on the world's own settings suite, so what it saves ends up in the file that is opened
    // again at the end. It is given the screens and the clock, which are declared first and so
    // outlive it.
    PlayerManager players(*world.suite, false, screens, clock);
    // a plays on the desktop, b and c wait in the mirrored queue.
    PlayerConfiguration configuration;
    configuration.playbackState = PlaybackState::playing;
    configuration.mirrored.items = {world.library->makePlaylistItem(a), world.library->makePlaylistItem(b), world.library->makePlaylistItem(c)};
    players.save(configuration);

    LibraryServices services = world.services();
    // Connects the page to a real PlayerManager in place of the world's own handling. The manager
    // is captured by reference and declared before the page, so it is still there for any call the
    // page makes.
    services.removeFromPlayers = [&players](const QString& id) { players.removeItem(id); };
    LibraryPageModel page(services);
    page.appear();
    page.refresh();
    ASSERT_TRUE(loaded(page, 3));
    page.tapItem("a");
    page.tapItem("b", Qt::ShiftModifier);
    QSignalSpy finished(&page, &LibraryPageModel::deletionsFinished);
    page.deleteMultiSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.dialogs.waitingCount() == 1; }, 2000));
    EXPECT_EQ(world.dialogs.alerts().last().messageText, "Delete 2 Lumaveils?");
    world.dialogs.answerAlert(0);
    ASSERT_TRUE(finished.wait(5000) || finished.count() == 1);

    QStringList rows;
    // Reads the table directly, so the result does not depend on what the page or the store's own
    // lookup would report.
    SQLite::Statement query(world.store.database(), "SELECT identifier FROM lumaveils ORDER BY id");
    while (query.executeStep())
        rows.append(QString::fromStdString(query.getColumn(0).getString()));
    EXPECT_EQ(rows, QStringList({"c"}));

    // Read back from the suite's file, as the agent does.
    platform::UserDefaults reread(MainSettings::suiteName, world.config.path());
    const PlayerConfiguration stored = SharedSettings::makePlayerConfigurationKey(reread).value();
    QStringList named;
    for (const PlaylistItem& item : stored.mirrored.items)
        named.append(item.lumaveilId);
    // Collects from the queues of individual displays as well as from the mirrored one. A deleted
    // id left behind in either would show up in the list, and the exact comparison also catches c
    // being queued twice.
    for (const auto& [id, queue] : stored.individual) {
        for (const PlaylistItem& item : queue.items)
            named.append(item.lumaveilId);
    }
    EXPECT_EQ(named, QStringList({"c"}));
    // Deleting the item on the desktop must not stop playback while the queue still has something
    // to show.
    EXPECT_EQ(stored.playbackState, PlaybackState::playing) << "c is still shown";
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownIds(page) == QStringList({"c"}); }, 5000));
}

using LibraryTiles = LibraryFixture_;

TEST_F(LibraryTiles, DownloadBadgeAndThumbnailLookup)
{
    world.addRow("present", "Present", 3000);
    world.addRow("missing-record", "Missing", 2000, false, QStringLiteral("missing-record"));
    world.addRow("missing-local", "Local", 1000, false);
    auto page = makePage();
    ASSERT_TRUE(loaded(*page, 3));

    struct Case {
        const char* id;
        bool badge;
    };
    // The badge needs two things at once: no video file and a record to download it from.
    // "present" has its file, and "missing-local" has lost its file but has no record, so offering
    // a download there would lead nowhere.
    const Case cases[] = {{"present", false}, {"missing-record", true}, {"missing-local", false}};
    for (const Case& c : cases) {
        LibraryTileModel tile;
        tile.setPage(page.get());
        tile.setItemId(c.id);
        tile.setKind("local");
        EXPECT_EQ(tile.needsDownload(), c.badge) << c.id;
    }
    EXPECT_TRUE(LibraryTileModel::needsDownload(LibraryItem::remote(LumaveilRecord(world.addRecord("r", "R"))), world.library.get()));

    // The file goes while the application is away: the badge is back when it becomes active.
    LibraryTileModel tile;
    tile.setPage(page.get());
    tile.setKind("local");
    Lumaveil row = *world.store.lumaveil("present");
    // Gives the row a record id, since without one a missing file would not bring the badge. The
    // tile takes its item from the page, so the page has to reload and show the new value before
    // the tile is pointed at it.
    row.recordID = QStringLiteral("present");
    world.store.saveLumaveil(row);
    page->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->item("present")->recordID().has_value(); }, 5000));
    tile.setItemId("present");
    EXPECT_FALSE(tile.needsDownload());
    QFile::remove(world.library->assetURL("present"));
    // Called directly in place of the application becoming active. The file was removed without
    // any change to the row, so the store has nothing to report.
    tile.recomputeNeedsDownload();
    EXPECT_TRUE(tile.needsDownload());

    // The thumbnail location is looked up while the tile is on screen.
    EXPECT_FALSE(tile.hasThumbnail());
    // Being on screen is what starts the lookup, so tiles scrolled out of view cost no file
    // access. The answer comes later, hence the wait.
    tile.setOnScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile.hasThumbnail(); }, 2000));
    EXPECT_EQ(tile.thumbnailUrl(), QUrl::fromLocalFile(world.library->thumbnailURL("present")));
}

using LibraryInspector = LibraryFixture_;

// Numbers no video can have (a row stored before they were checked) are shown as unknown, never as
// "9223372036854775807 ×", "9.22 EB" or "0:00".
TEST_F(LibraryInspector, ImplausibleNumbersShowAsUnknown)
{
    Lumaveil row = world.addRow("odd", "", 1000, true);
    // Only the width is impossible, yet the whole resolution has to read as unknown and not as
    // half a size.
    row.width = std::numeric_limits<std::int64_t>::max();
    row.height = 1080;
    row.fileSize = std::numeric_limits<std::int64_t>::max();
    // Finite, so a test for infinity or NaN would let it through, but far beyond what any integer
    // type holds. The range has to be checked before the conversion, which would otherwise be
    // undefined behaviour.
    row.duration = 1e308;
    LibraryInspectorModel inspector(world.services());
    inspector.setItem(LibraryItem::local(row));
    QStringList facts;
    for (const QVariant& fact : inspector.facts())
        facts.append(fact.toMap()["label"].toString() + " " + fact.toMap()["value"].toString());
    EXPECT_TRUE(facts.contains("Resolution Unknown")) << facts.join(", ").toStdString();
    EXPECT_TRUE(facts.contains("File Size Unknown")) << facts.join(", ").toStdString();
    EXPECT_TRUE(facts.contains("Duration Unknown")) << facts.join(", ").toStdString();
}

TEST_F(LibraryInspector, FactsTitleAuthorAndActions)
{
    Lumaveil row = world.addRow("big", "", 1000, true, QStringLiteral("big-record"));
    row.width = 3840;
    row.height = 2160;
    // 3725 seconds are 62 minutes and 5 seconds, expected as "62:05": minutes run past 59 and do
    // not turn into hours.
    row.duration = 3725;
    // Splitting at the commas gives "neon", " ", "city " and "night". The parts are trimmed and
    // the blank one is dropped, which leaves three tags.
    row.tags = QStringLiteral("neon, ,city ,night");
    world.store.saveLumaveil(row);
    auto record = world.addRecord("big-record", "Big");
    // The wrapper is a temporary, but the author it sets reaches the record the world serves: the
    // name found for user-7 further down depends on it.
    LumaveilRecord(record).setAuthor(platform::Reference{platform::RecordID("user-7")});
    world.profileNames["user-7"] = QStringLiteral("Ada");

    LibraryInspectorModel inspector(world.services());
    platform::ScopedLogCapture capture;
    QSignalSpy completed(&inspector, &LibraryInspectorModel::taskCompleted);
    inspector.setItem(LibraryItem::local(*world.store.lumaveil("big")));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 5000);
    EXPECT_EQ(inspector.title(), "Untitled");
    QStringList facts;
    for (const QVariant& fact : inspector.facts())
        facts.append(fact.toMap()["label"].toString() + " " + fact.toMap()["value"].toString());
    EXPECT_TRUE(facts.contains("Resolution 3840 × 2160"));
    EXPECT_TRUE(facts.contains("Duration 62:05"));
    EXPECT_EQ(inspector.tags(), QStringList({"neon", "city", "night"}));
    // A catalog item whose video is here plays; without the video it downloads.
    EXPECT_EQ(inspector.action(), "play");
    ASSERT_TRUE(inspector.showsAuthor());
    EXPECT_EQ(inspector.authorName(), "Ada");
    // Takes effect without setting the item again, so the inspector compares the author with the
    // current user at the time authorName() is asked.
    world.currentUserId = QStringLiteral("user-7");
    EXPECT_EQ(inspector.authorName(), "You");
    // A private profile shows the default name.
    world.currentUserId.reset();
    world.privateProfiles.insert("user-7");
    // Clearing the item and setting it again runs the author lookup afresh, now with a private
    // profile. The spy is emptied after this call, so that only the second one is waited for.
    inspector.setItem(std::nullopt);
    completed.clear();
    inspector.setItem(LibraryItem::local(*world.store.lumaveil("big")));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 5000);
    EXPECT_EQ(inspector.authorName(), "Lumaveil User");
    // The action is worked out when it is asked for. Removing the video turns "play" into
    // "download" with no new item set.
    QFile::remove(world.library->assetURL("big"));
    EXPECT_EQ(inspector.action(), "download");

    // The default lumaveil makes no author request; a local item plays; two individual displays make a menu.
    Lumaveil bundled = world.addRow(Library::defaultLumaveilIdentifier, "Petals", 2000);
    // Earlier items in this test have already made requests, so the check is that the number stays
    // the same, not that it is zero.
    const int fetches = world.singleRecordFetches;
    completed.clear();
    inspector.setItem(LibraryItem::local(bundled));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 5000);
    EXPECT_EQ(world.singleRecordFetches, fetches);
    EXPECT_FALSE(inspector.showsAuthor());
    EXPECT_EQ(inspector.action(), "play");
    inspector.play();
    ASSERT_EQ(world.plays.size(), 1u);
    EXPECT_EQ(world.plays[0].first, Library::defaultLumaveilIdentifier);
    EXPECT_FALSE(world.plays[0].second.has_value());
    // Named and sorted by the monitor, not the connector.
    const auto monitor = [](const QString& connector, const QString& model) {
        return std::make_shared<const platform::Screen>(connector, QRect(0, 0, 1920, 1080), QUuid::createUuid(), nullptr, "Acme", model);
    };
    // The connectors and the names sort in opposite ways: by connector Zenith on DP-1 would come
    // first, by name Aurora on DP-2 does.
    QList<PlayerItem> players{PlayerItem(monitor("DP-1", "Zenith"), {}), PlayerItem(monitor("DP-2", "Aurora"), {})};
    world.arrangement = PlayerArrangement::individual(players);
    EXPECT_EQ(inspector.action(), "playMenu");
    ASSERT_EQ(inspector.displays().size(), 2);
    EXPECT_EQ(inspector.displays()[0].toMap()["name"], "Acme Aurora");
    EXPECT_EQ(inspector.displays()[1].toMap()["name"], "Acme Zenith");
    inspector.play(inspector.displays()[0].toMap()["id"].toString());
    // The first menu entry is Aurora, which is the second player. The choice therefore has to
    // travel as an id, because an index into the menu would pick the wrong display.
    EXPECT_EQ(world.plays[1].second, players[1].id());
}

TEST_F(LibraryInspector, PreviewDecisionsAndFastSwitching)
{
    world.addRow("empty-preview", "E", 1000);
    // The file exists and can be read but holds no bytes. Checking only for its presence would
    // hand the player a clip with nothing in it, so the inspector has to report no preview.
    LibraryWorld::writeFile(world.library->largePreviewURL("empty-preview"), QByteArray());
    world.addRow("with-preview", "W", 2000);
    LibraryWorld::writeFile(world.library->largePreviewURL("with-preview"), "clip");
    world.addRow("third", "T", 3000);

    LibraryInspectorModel inspector(world.services());
    platform::ScopedLogCapture capture;
    QSignalSpy completed(&inspector, &LibraryInspectorModel::taskCompleted);
    inspector.setItem(LibraryItem::local(*world.store.lumaveil("empty-preview")));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 5000);
    EXPECT_EQ(inspector.previewKind(), "none");
    EXPECT_TRUE(anyContains(messages(capture), "previewLocal id=empty-preview largePreview=empty-preview-preview-large.mov readable=true bytes=0"));

    // Switching quickly: only the last item completes.
    completed.clear();
    inspector.setItem(LibraryItem::local(*world.store.lumaveil("empty-preview")));
    inspector.setItem(LibraryItem::local(*world.store.lumaveil("third")));
    inspector.setItem(LibraryItem::local(*world.store.lumaveil("with-preview")));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() >= 1, 5000);
    // Runs the pending events once more, so that a superseded task that still completed would be
    // counted below.
    QTest::qWait(0);
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(countContaining(messages(capture), "taskComplete id=with-preview"), 1);
    // One completion comes from the first part of the test and one from the last of the three
    // quick switches. The two items passed over leave no line at all.
    EXPECT_EQ(countContaining(messages(capture), "taskComplete"), 2);
    EXPECT_EQ(inspector.previewKind(), "local");
}

TEST(LibraryQuickLook, CardSizeAndClipChoice)
{
    // Both cards are 1.6 times as wide as they are high: 1024 by 640 and 760 by 475. The narrower
    // page gives a card 40 less than its own width, while the wider one does not grow to 1160 but
    // stops at 1024.
    EXPECT_EQ(LibraryQuickLookModel::cardSize(1200, 800), QSizeF(1024, 640));
    EXPECT_EQ(LibraryQuickLookModel::cardSize(800, 800), QSizeF(760, 475));

    LibraryWorld world;
    world.addRow("both", "  ", 1000);
    LibraryWorld::writeFile(world.library->largePreviewURL("both"), "large");
    LibraryWorld::writeFile(world.library->previewURL("both"), "small");
    world.addRow("small", "", 2000);
    LibraryWorld::writeFile(world.library->previewURL("small"), "small");
    LibraryQuickLookModel model(world.services());
    model.setItem(LibraryItem::local(*world.store.lumaveil("both")));
    EXPECT_EQ(model.previewUrl(), QUrl::fromLocalFile(world.library->largePreviewURL("both")));
    // A title made of blanks is kept as it is. Only an empty one becomes "Untitled", as the second
    // item shows.
    EXPECT_EQ(model.title(), "  ");
    model.setItem(LibraryItem::local(*world.store.lumaveil("small")));
    EXPECT_EQ(model.previewUrl(), QUrl::fromLocalFile(world.library->previewURL("small")));
    EXPECT_EQ(model.title(), "Untitled");
}

// Serves "/previews/<name>.mov" for every record once released.
class HeldPreviewService : public PreviewMediaService {
public:
    // Counts the request at once, then suspends on a gate until releaseAll() finishes it through
    // the copy kept in the list. The parameters are taken by value, so recordID is still valid in
    // the coroutine after the wait. A growing "answered" shows that the fetch ran on past the
    // gate, whether or not anyone still wants the file.
    tovrani::Task<std::optional<QUrl>> mediaFile(PreviewRecordID recordID, QString, QString, QString) override
    {
        ++requests;
        platform::PlayerBackendCompletion<bool> gate;
        gates.push_back(gate);
        co_await gate.wait();
        ++answered;
        co_return QUrl::fromLocalFile(QStringLiteral("/previews/") + recordID.recordName + QStringLiteral(".mov"));
    }
    // Empties the list before finishing the gates. A coroutine resumed by finish() may ask for
    // another file at once, and adding a gate to the vector being walked would invalidate the
    // loop.
    void releaseAll()
    {
        for (const auto& gate : std::exchange(gates, {}))
            gate.finish(true);
    }
    int requests = 0;
    int answered = 0;
    std::vector<platform::PlayerBackendCompletion<bool>> gates;
};

// Standard output into a temporary file while it lives.
struct StandardOutputCapture {
    QTemporaryFile file;
    // The duplicate of the real standard output, and also the mark of whether there is anything to
    // restore: -1 means that it has been put back already.
    int saved = -1;
    StandardOutputCapture()
    {
        file.open();
        // Text already buffered belongs to the real output. Without the flush it would be written
        // after the switch and land in the file.
        std::fflush(stdout);
        saved = ::dup(STDOUT_FILENO);
        ::dup2(file.handle(), STDOUT_FILENO);
    }
    ~StandardOutputCapture() { restore(); }
    // Flushes first, so that text still in the buffer goes to the file and not to the terminal.
    // Resetting the descriptor to -1 makes a second call do nothing, which is what lets the
    // destructor run after text().
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        saved = -1;
    }
    // Ends the capture, so it can be asked for only once all the work under test is done. The
    // writes moved the file offset that both descriptors share, so the file has to be rewound
    // before it is read.
    QByteArray text()
    {
        restore();
        file.seek(0);
        return file.readAll();
    }
};

TEST(LibraryQuickLook, TeardownDuringACloudFetchFreesThePlayerAndPrintsNothing)
{
    // Declared before everything else so that its destructor runs last, after the players, the
    // engines and the service are gone.
    PreviewManager::Restorer restorer;
    PreviewManager& manager = PreviewManager::shared();
    HeldPreviewService service;
    // A QPointer turns null when its object is deleted, so the test can watch the engines'
    // lifetime without owning them or extending it.
    std::vector<QPointer<platform::PlayerBackendFake>> made;
    manager.setMediaService(&service);
    manager.setPlayerFactory([&made] {
        auto backend = std::make_unique<platform::PlayerBackendFake>();
        backend->info.videoTrackCount = 1;
        made.emplace_back(backend.get());
        return backend;
    });
    // The manager is shared by the whole process. Starting from an empty list makes the counts
    // below exact.
    manager.loopers.clear();
    StandardOutputCapture output;

    // Torn down while the clip is still being fetched: the fetch ends without a player or a looper.
    {
        QuickLookPlayer player;
        player.setRecordName("fetching");
        player.load();
        // load() reaches the media service before it returns, so the request is already held at
        // the gate and the teardown really falls in the middle of it.
        ASSERT_TRUE(player.isLoading());
        ASSERT_EQ(service.requests, 1);
        player.teardown();
        EXPECT_FALSE(player.isLoading());
        // The fetch is allowed to finish after the teardown. Its result must then be dropped,
        // although the service has delivered it.
        service.releaseAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.answered == 1; }, 2000));
        // Lets whatever follows the fetch run first. Only then do the empty lists show that no
        // engine was made.
        QCoreApplication::processEvents();
        EXPECT_TRUE(made.empty()) << "the cancelled fetch made no engine";
        EXPECT_TRUE(manager.loopers.empty());
        EXPECT_FALSE(player.hasPlayer());
        player.teardown();
    }

    // Torn down after the clip arrived: the engine is shut down and its looper entry released; a second
    // teardown and the destruction change nothing.
    {
        QuickLookPlayer player;
        player.setRecordName("arrived");
        player.load();
        service.releaseAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.hasPlayer(); }, 2000));
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(manager.loopers.size(), 1u);
        EXPECT_TRUE(made[0]->playing) << "quick look plays at once";
        player.teardown();
        EXPECT_FALSE(player.hasPlayer());
        EXPECT_TRUE(manager.loopers.empty());
        // The engine is shut down by the teardown but not yet deleted, so its state can still be
        // read here.
        ASSERT_TRUE(made[0]);
        EXPECT_TRUE(made[0]->shutDown);
        EXPECT_FALSE(made[0]->playing);
        player.teardown();
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Processing events by hand can leave objects passed to deleteLater() pending, so
            // their deletion is delivered explicitly on each round.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !made[0];
        },
        2000))
        << "the engine is deleted with its last holder";
    // Read only after the engine has been deleted, so anything printed by the loads, the teardowns
    // or the destructors would be in the text.
    EXPECT_EQ(output.text(), QByteArray());
    // The manager lives on after this test, while the service and the vector captured by the
    // factory are locals. Both have to be replaced before they go out of scope.
    manager.setMediaService(nullptr);
    manager.setPlayerFactory([] { return std::make_unique<platform::PlayerBackendFake>(); });
}

// The tile's thumbnail as the provider makes it: cropped to fill around the centre, the corners cut
// round (clear outside, opaque inside), the hairline border lighter than the image, nothing from nothing.
TEST(LibraryThumbnailImage, CropsToFillRoundsTheCornersAndDrawsTheHairline)
{
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 200; x < 400; ++x)
            wide.setPixel(x, y, qRgb(0, 0, 255));
    // Filling a square from a 400 by 100 image keeps columns 150 to 249. The change from red to
    // blue at 200 therefore falls at column 50, which leaves column 25 red and column 75 blue. A
    // crop from the left edge would be red throughout.
    const QImage tile = LibraryThumbnailImage::render(wide, QSize(100, 100), 1);
    ASSERT_EQ(tile.size(), QSize(100, 100));
    EXPECT_EQ(tile.pixel(25, 50), qRgb(255, 0, 0)) << "the middle of the image shows";
    EXPECT_EQ(tile.pixel(75, 50), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(tile.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(tile.pixel(99, 99)), 0);
    EXPECT_EQ(qAlpha(tile.pixel(50, 0)), 255);
    // Pure red has no green, so any green in the top row can come only from the light border drawn
    // over it.
    EXPECT_GT(qGreen(tile.pixel(25, 0)), 0) << "the hairline lightens the edge";

    // At twice the pixel ratio the corner is twice as large.
    QImage plain(200, 200, QImage::Format_RGB32);
    plain.fill(Qt::black);
    // The same pixel is tested at both ratios. At ratio 1 it lies inside the rounded corner and is
    // opaque; at ratio 2 the curve reaches further in and cuts it at least partly away.
    EXPECT_EQ(qAlpha(LibraryThumbnailImage::render(plain, QSize(200, 200), 1).pixel(3, 3)), 255);
    EXPECT_LT(qAlpha(LibraryThumbnailImage::render(plain, QSize(200, 200), 2).pixel(3, 3)), 255);

    EXPECT_TRUE(LibraryThumbnailImage::render(QImage(), QSize(10, 10), 1).isNull());
    EXPECT_TRUE(LibraryThumbnailImage::render(plain, QSize(), 1).isNull());
}

// The address serves as the identity of the rendered image: the same file at the same pixel ratio
// gives an equal address, so the image can be reused, while another ratio or a newer file gives a
// different one.
TEST(LibraryThumbnailImage, SourceFollowsTheFileAndTakesOnlyLocalFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.jpg");
    QImage image(32, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(path));
    const QUrl first = LibraryThumbnailImage::source(nullptr, QUrl::fromLocalFile(path), 1);
    EXPECT_EQ(first.scheme(), "image");
    EXPECT_EQ(first, LibraryThumbnailImage::source(nullptr, QUrl::fromLocalFile(path), 1));
    EXPECT_NE(first, LibraryThumbnailImage::source(nullptr, QUrl::fromLocalFile(path), 2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moves the modification time a minute ahead instead of rewriting the file, because a rewrite
    // this soon could carry the same time stamp. Qt can set the time only on an open file.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_NE(first, LibraryThumbnailImage::source(nullptr, QUrl::fromLocalFile(path), 1)) << "a replaced file loads afresh";
    // Anything that is not a local file gives an empty address, so a tile handed such a location
    // has no image to load and starts no network request.
    EXPECT_TRUE(LibraryThumbnailImage::source(nullptr, QUrl("https://example.com/t.jpg"), 1).isEmpty());
    EXPECT_TRUE(LibraryThumbnailImage::source(nullptr, QUrl(), 1).isEmpty());
}

} // namespace
