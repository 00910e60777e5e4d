// The playlist pages' view models and runtime helpers, without a window.
#include "Lumaveil/App/Playlists/PlaybackViewRuntime.h"
#include "Lumaveil/App/Playlists/PlaylistDetailViewModel.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Playlists/PlaylistSheetModel.h"
#include "Lumaveil/App/Playlists/PlaylistsViewModel.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/tests/AppTestSupport.h"
#include "Platform/Log/LogSink.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/PublisherOperators.h"
#include "TovraniFoundation/SimpleError.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

// Drives the playlist view models and helpers against a real manager that keeps its data in a
// temporary directory, with a router, a fake dialog service and plain counters around it. A page
// test builds a Pages, seeds it through make, passes services() to a view model, and then compares
// what the page reports with the manager's playlists, its call log or the route. The services hold
// raw pointers and lambdas bound to that Pages, so it must be declared first and outlive the view
// models. Results that arrive through tasks or signals are awaited by running the event loop; the
// rest is read straight after the call.
PlaylistItem item(const QString& id)
{
    return PlaylistItem{id, "Title " + id, QUrl("file:///v/" + id + ".mov"), QUrl("file:///t/" + id + ".png"), LumaveilType::video, "1.0",
        std::nullopt, std::nullopt};
}

// Records the calls the pages make, then does them.
class RecordingManager : public PlaylistManager {
public:
    using PlaylistManager::PlaylistManager;
    // Written by the overrides below as they are entered, so the order of entries is the order of
    // calls. addItem and setFavorite are not overridden and add no entry of their own.
    QStringList calls;
    // Logs whether an image came with the call, not which one: a plain create of "Name" reads
    // "create(Name,none)".
    void create(const QString& name, const std::optional<QImage>& artwork = std::nullopt) override
    {
        calls << QStringLiteral("create(%1,%2)").arg(name, artwork ? "image" : "none");
        PlaylistManager::create(name, artwork);
    }
    void rename(const Playlist& p, const QString& name) override
    {
        calls << "rename(" + name + ")";
        PlaylistManager::rename(p, name);
    }
    void setArtwork(const QImage& image, const Playlist& p) override
    {
        calls << "setArtwork";
        PlaylistManager::setArtwork(image, p);
    }
    void clearArtwork(const Playlist& p) override
    {
        calls << "clearArtwork";
        PlaylistManager::clearArtwork(p);
    }
    // Logs the display and leaves out the start position, which is still passed on. Without a
    // display the entry is "activate(none)".
    void activate(const Playlist& p, std::optional<QUuid> display, std::optional<int> startPosition) override
    {
        calls << "activate(" + (display ? PlaylistManager::fullForm(*display) : QStringLiteral("none")) + ")";
        PlaylistManager::activate(p, display, startPosition);
    }
    void deletePlaylist(const Playlist& p) override
    {
        calls << "delete(" + p.name + ")";
        PlaylistManager::deletePlaylist(p);
    }
};

// Member order matters: suite is built from dir's path, and destruction runs backwards, so the
// manager goes before the suite and the directory is removed after both.
struct Pages {
    QTemporaryDir dir;
    platform::UserDefaults suite{QStringLiteral("suite"), dir.path()};
    std::unique_ptr<RecordingManager> manager;
    Router router{false};
    tovrani::FakeDialogService dialogs;
    // Starts with a default arrangement. Assigning to it in a test publishes the new value to a
    // page that is already built.
    tovrani::Published<PlayerArrangement> arrangement;
    int beeps = 0;
    // Serves as both the record of toggles and the answer to isFavorite. Ids are appended and not
    // taken out, so a toggled item stays a favorite for the rest of the test.
    QStringList toggled;

    // The manager is made here rather than in a member initializer because its options need a path
    // inside dir. Tracking does nothing and no player is selected.
    Pages()
    {
        PlaylistManager::Options options;
        options.artworkDirectory = dir.filePath("Artwork");
        options.track = [](const QString&, const std::optional<QVariantMap>&) {};
        options.selectedPlayerID = [] { return std::optional<QUuid>(); };
        manager = std::make_unique<RecordingManager>(suite, options);
        // The shared pointer refers to a member of this object, so the destructor has to reset it
        // before the members are destroyed.
        tovrani::DialogService::setShared(&dialogs);
    }
    ~Pages() { tovrani::DialogService::setShared(nullptr); }

    PlaylistPageServices services()
    {
        PlaylistPageServices s;
        s.playlists = manager.get();
        s.router = &router;
        s.isFavorite = [this](const QString& id) { return toggled.contains(id); };
        // The id is taken by value so that the coroutine owns its copy; a reference could dangle
        // if the body ran after the caller had returned. The co_return is what makes this lambda a
        // coroutine.
        s.toggleFavorite = [this](QString id) -> tovrani::Task<> {
            toggled << id;
            co_return;
        };
        s.arrangement = [this] { return arrangement.publisher(); };
        s.beep = [this] { ++beeps; };
        return s;
    }
    // Creates a playlist, fills it and wipes the call log, so that a test's expectations start
    // with the page's own calls and not with this setup. It relies on create appending at the end
    // of the list.
    Playlist make(const QString& name, const QStringList& ids)
    {
        manager->create(name);
        // A copy taken while the playlist is still empty. It tells addItem which playlist is
        // meant, but its own items stay empty, which is why the list is read again for the result.
        const Playlist created = manager->playlists()->back();
        for (const QString& id : ids)
            manager->addItem(item(id), created);
        manager->calls.clear();
        return manager->playlists()->back();
    }
    // Flattens one menu level to text for comparing: a separator becomes "-", other entries their
    // title. A submenu shows up as its title alone, so its "entries" need a call of their own.
    static QStringList kinds(const QVariantList& entries)
    {
        QStringList result;
        for (const QVariant& e : entries) {
            const QVariantMap m = e.toMap();
            result << (m["kind"] == "separator" ? QStringLiteral("-") : m["title"].toString());
        }
        return result;
    }
};

// One opaque colour in a lossless format, so the picture can be saved as PNG, loaded again and
// compared pixel for pixel.
QImage solid()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    return image;
}

} // namespace

TEST(PlaylistSheet, CreatesTrimmedNamesAndEscapeWritesNothing)
{
    Pages p;
    PlaylistSheetModel sheet(p.services());
    sheet.appear();
    EXPECT_EQ(sheet.title(), "New Playlist");
    EXPECT_EQ(sheet.saveTitle(), "Create Playlist");
    // Spaces and a tab trim to an empty name, which must block saving.
    sheet.setName(" \t ");
    EXPECT_FALSE(sheet.canSave());
    EXPECT_FALSE(sheet.save()); // stays open
    // Set up after the refused save, so the count of one belongs to cancel alone.
    QSignalSpy dismissed(&sheet, &PlaylistSheetModel::dismissRequested);
    sheet.cancel();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(p.manager->calls.isEmpty());

    // A second sheet on the same manager, whose log is still empty, so the one expected entry can
    // come from this save alone.
    PlaylistSheetModel create(p.services());
    create.appear();
    create.setName(" \tName  ");
    create.setChosenImage(solid());
    create.removeArtwork(); // chosen, then removed: no artwork
    EXPECT_TRUE(create.save());
    EXPECT_EQ(p.manager->calls, QStringList{"create(Name,none)"});
    EXPECT_EQ(p.manager->playlists()->back().name, "Name");
}

// Runs the same edit session three times, varying just what is done to the artwork. The name
// changes in each, so "rename" is expected first in each row.
TEST(PlaylistSheet, EditTouchesTheArtworkOnlyWhenTheUserDid)
{
    Pages p;
    Playlist withItems = p.make("Trip", {"A"});
    struct Row {
        const char* name;
        std::function<void(PlaylistSheetModel&)> edit;
        QStringList expected;
    };
    // The row that stores an image stands last because the loop puts back the name but not the
    // artwork.
    const std::vector<Row> rows = {
        {"untouched: only renames (the thumbnail preview is not artwork)", [](PlaylistSheetModel&) {}, {"rename(Trip 2)"}},
        {"removed, then Save: clears", [](PlaylistSheetModel& s) { s.removeArtwork(); }, {"rename(Trip 2)", "clearArtwork"}},
        {"a new image: rename, then set", [](PlaylistSheetModel& s) { s.setChosenImage(solid()); }, {"rename(Trip 2)", "setArtwork"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the entry left by the rename at the end of the previous round.
        p.manager->calls.clear();
        PlaylistSheetModel sheet(p.services());
        sheet.setPlaylistId(PlaylistManager::fullForm(withItems.id));
        sheet.appear();
        EXPECT_TRUE(sheet.isEditing());
        EXPECT_EQ(sheet.title(), "Edit Playlist");
        EXPECT_EQ(sheet.saveTitle(), "Save");
        EXPECT_EQ(sheet.name(), "Trip");
        // A preview counts as an image to show but not as an edit, so a save that looked at
        // hasImage alone would store the thumbnail as artwork.
        EXPECT_TRUE(sheet.hasImage()); // the first item's thumbnail as a preview
        EXPECT_FALSE(sheet.artworkEdited());
        row.edit(sheet);
        sheet.setName("Trip 2");
        EXPECT_TRUE(sheet.save());
        EXPECT_EQ(p.manager->calls, row.expected);
        // Restores the name, since the next round expects the sheet to open with "Trip" again.
        p.manager->rename(withItems, "Trip");
    }
}

TEST(PlaylistSheet, ADroppedImageFileSetsTheTileAndOtherDropsChangeNothing)
{
    Pages p;
    PlaylistSheetModel sheet(p.services());
    sheet.appear();
    QTemporaryDir dir;
    const QString png = dir.filePath("art.png");
    ASSERT_TRUE(solid().save(png));
    QFile text(dir.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("words");
    text.close();

    EXPECT_FALSE(sheet.handleDrop({QUrl("https://example.com/a.png")}));
    // True means that the drop was accepted, not that it holds an image: a local file is taken
    // first and its content judged later, while the web address above is refused at once.
    EXPECT_TRUE(sheet.handleDrop({QUrl::fromLocalFile(text.fileName())}));
    QSignalSpy loaded(&sheet, &PlaylistSheetModel::imageLoaded);
    // Waiting for a signal that must not come uses up the full 300 ms on a passing run.
    EXPECT_FALSE(loaded.wait(300)); // not an image: nothing changes
    EXPECT_FALSE(sheet.artworkEdited());

    // With an image and a text file in one drop, the image must still reach the tile. The earlier
    // spy is reused, as it has recorded nothing so far.
    EXPECT_TRUE(sheet.handleDrop({QUrl::fromLocalFile(png), QUrl::fromLocalFile(text.fileName())}));
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_TRUE(sheet.artworkEdited());
    EXPECT_TRUE(sheet.hasImage());
    // The loader may return another pixel format than the one saved, and images of different
    // formats can compare unequal, so both sides are brought to ARGB32.
    EXPECT_EQ(sheet.selectedImage().convertToFormat(QImage::Format_ARGB32), solid());
}

TEST(PlaylistsPage, CardsMenusAndOpening)
{
    Pages p;
    Playlist mine = p.make("Mine", {"A"});
    p.manager->setFavorite(true, mine);
    PlaylistsViewModel page(p.services());
    // Favorites takes card 0 although no test code created it; "Mine" follows as card 1.
    ASSERT_EQ(page.cards()->rowCount(), 2);
    EXPECT_EQ(page.cards()->get(0)["name"].toString(), "Favorites");
    EXPECT_EQ(page.cards()->get(0)["countText"].toString(), "0 lumaveils");
    EXPECT_EQ(page.cards()->get(1)["countText"].toString(), "1 lumaveil");
    EXPECT_EQ(PlaylistsViewModel::countText(2), "2 lumaveils");

    // The built-in Favorites playlist can't be renamed, copied or deleted from here, so its menu
    // is empty.
    EXPECT_TRUE(page.contextMenu(PlaylistManager::fullForm(PlaylistManager::favoritesPlaylistID)).isEmpty());
    const QString id = PlaylistManager::fullForm(mine.id);
    EXPECT_EQ(Pages::kinds(page.contextMenu(id)), (QStringList{"Unfavorite", "Duplicate", "-", "Edit\u2026", "-", "Delete"}));
    EXPECT_TRUE(page.contextMenu(id).last().toMap()["destructive"].toBool());

    // The menu's first entry follows the state: "Unfavorite" while the flag is set, "Favorite"
    // after this call clears it.
    page.perform("favorite", id);
    EXPECT_FALSE(p.manager->playlists()->front().isFavorite);
    EXPECT_EQ(Pages::kinds(page.contextMenu(id)).first(), "Favorite");
    page.perform("duplicate", id);
    ASSERT_EQ(page.cards()->rowCount(), 3);
    EXPECT_EQ(page.cards()->get(2)["name"].toString(), "Mine Copy");
    // Editing just publishes the id for a sheet to pick up; the playlist itself is not changed.
    page.perform("edit", id);
    EXPECT_EQ(page.editingPlaylistId(), id);

    page.open(id);
    ASSERT_EQ(p.router.browserRoute().size(), 1);
    EXPECT_EQ(p.router.browserRoute().front(), BrowserRoute::playlistDetail(mine.id));

    // The card is gone as soon as the call returns, with no question asked, unlike on the detail
    // page. Favorites and "Mine Copy" remain.
    page.perform("delete", id);
    EXPECT_EQ(page.cards()->rowCount(), 2);
}

TEST(PlaylistDetail, HeaderCountsPlayAndDelete)
{
    Pages p;
    Playlist one = p.make("One \"Quoted\"", {"A"});
    // Puts the page's own route on the stack first, so that the deletion at the end has something
    // to pop.
    p.router.push(BrowserRoute::playlistDetail(one.id));
    PlaylistDetailViewModel page(p.services());
    page.setPlaylistId(PlaylistManager::fullForm(one.id));
    ASSERT_TRUE(page.found());
    EXPECT_EQ(page.title(), "One \"Quoted\"");
    EXPECT_EQ(page.countText(), "1 lumaveil");
    // No artwork was set, so the header falls back to the first item's thumbnail.
    EXPECT_EQ(page.headerURL(), QUrl("file:///t/A.png"));
    EXPECT_EQ(page.deleteMessage(), "This will permanently remove \"One \"Quoted\"\". Your lumaveils will not be deleted.");
    EXPECT_EQ(Pages::kinds(page.toolbarMenu()), (QStringList{"Favorite", "Duplicate", "-", "Edit\u2026", "-", "Delete Playlist"}));

    // One display, or mirrored: a plain button; two individual displays: a menu of displays.
    page.play();
    EXPECT_EQ(p.manager->calls.last(), "activate(none)");
    EXPECT_FALSE(page.playIsMenu());
    const QUuid d1("{10000000-0000-4000-8000-000000000001}");
    const QUuid d2("{20000000-0000-4000-8000-000000000002}");
    // The first screen carries extra naming details and is compared through localizedName(); the
    // second has none and is listed under its plain name, "DP-2".
    auto s1 = std::make_shared<platform::Screen>("DP-1", QRect(0, 0, 1920, 1080), d1, nullptr, "Acme", "One");
    auto s2 = std::make_shared<platform::Screen>("DP-2", QRect(1920, 0, 1920, 1080), d2);
    // Assigned after the page was built, so this also checks that the page follows later changes
    // of the arrangement.
    p.arrangement = PlayerArrangement::individual({PlayerItem(d1, s1, {}), PlayerItem(d2, s2, {})});
    EXPECT_TRUE(page.playIsMenu());
    ASSERT_EQ(page.displays().size(), 2);
    EXPECT_EQ(page.displays()[0].toMap()["name"].toString(), s1->localizedName());
    EXPECT_EQ(page.displays()[1].toMap()["name"].toString(), "DP-2");
    page.playOn(PlaylistManager::fullForm(d2));
    EXPECT_EQ(p.manager->calls.last(), "activate(" + PlaylistManager::fullForm(d2) + ")");

    // "Keep Playlist" changes nothing; "Delete Playlist" deletes and pops the route.
    p.dialogs.scriptAlertAnswer(1);
    // Deletion asks first, and the answer has to be scripted before the call. Answer 1 is the
    // index of "Keep Playlist" in the buttons checked below.
    page.perform("delete");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.showingDeleteConfirmation(); }, 5000));
    EXPECT_TRUE(page.found());
    ASSERT_EQ(p.dialogs.alerts().size(), 1);
    EXPECT_EQ(p.dialogs.alerts()[0].messageText, "Delete Playlist?");
    EXPECT_EQ(p.dialogs.alerts()[0].informativeText, page.deleteMessage());
    EXPECT_EQ(p.dialogs.alerts()[0].buttons[0].title, "Delete Playlist");
    EXPECT_EQ(p.dialogs.alerts()[0].buttons[1].title, "Keep Playlist");
    p.dialogs.scriptAlertAnswer(0);
    page.perform("delete");
    // Once the playlist is gone the page can't find it any more, so the title falls back to
    // "Playlist" and the menu is empty, just as for an unknown id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.found(); }, 5000));
    EXPECT_TRUE(p.router.browserRoute().isEmpty());
    EXPECT_EQ(page.title(), "Playlist");
    EXPECT_TRUE(page.toolbarMenu().isEmpty());
}

TEST(PlaylistDetail, FavoritesPageAndEmptyPlaylist)
{
    Pages p;
    Playlist empty = p.make("Empty", {});
    PlaylistDetailViewModel page(p.services());
    page.setPlaylistId(PlaylistManager::fullForm(empty.id));
    EXPECT_EQ(page.countText(), "0 lumaveils");
    EXPECT_FALSE(page.hasItems());
    EXPECT_TRUE(page.headerURL().isEmpty());

    PlaylistDetailViewModel favorites(p.services());
    favorites.setPlaylistId(PlaylistManager::fullForm(PlaylistManager::favoritesPlaylistID));
    EXPECT_TRUE(favorites.isFavoritesPlaylist());
    EXPECT_TRUE(favorites.toolbarMenu().isEmpty());

    PlaylistDetailViewModel missing(p.services());
    // A well-formed id that belongs to no playlist.
    missing.setPlaylistId(QUuid::createUuid().toString());
    EXPECT_FALSE(missing.found());
    EXPECT_EQ(missing.title(), "Playlist");
}

TEST(PlaylistDetail, ItemMenuNewPlaylistAndSelection)
{
    Pages p;
    // "Playlist" and "Playlist 1" are taken on purpose, so the name made for the new one below has
    // to be "Playlist 2".
    p.make("Playlist", {});
    p.make("Playlist 1", {});
    Playlist shown = p.make("Shown", {"A", "B", "C"});
    PlaylistDetailViewModel page(p.services());
    page.setPlaylistId(PlaylistManager::fullForm(shown.id));

    QVariantList menu = page.itemMenu(0);
    EXPECT_EQ(Pages::kinds(menu), (QStringList{"Favorite", "-", "Add to Playlist", "-", "Remove from Playlist"}));
    // The submenu leaves out "Shown", the playlist the item is already being viewed in.
    EXPECT_EQ(Pages::kinds(menu[2].toMap()["entries"].toList()), (QStringList{"Playlist", "Playlist 1", "-", "New Playlist\u2026"}));

    page.performItem(0, "favorite");
    // The toggle runs as a task, so its effect is awaited rather than read directly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.toggled.contains("A"); }, 5000));
    EXPECT_EQ(Pages::kinds(page.itemMenu(0)).first(), "Undo Favorite");

    // Row 1 is "B". One action creates the playlist, adds the item and pushes the new page's
    // route.
    page.performItem(1, "new");
    const Playlist created = p.manager->playlists()->back();
    EXPECT_EQ(created.name, "Playlist 2");
    ASSERT_EQ(created.items.size(), 1u);
    EXPECT_EQ(created.items[0].lumaveilId, "B");
    EXPECT_EQ(p.router.browserRoute().back(), BrowserRoute::playlistDetail(created.id));

    // Arrow keys: Down selects A, then B, C, and beeps at the end; Up from A beeps.
    QSignalSpy scrolled(&page, &PlaylistDetailViewModel::scrollToRow);
    page.moveSelection(1);
    EXPECT_EQ(page.selectedLumaveilId(), "A");
    page.moveSelection(-1);
    EXPECT_EQ(p.beeps, 1);
    page.moveSelection(1);
    page.moveSelection(1);
    EXPECT_EQ(page.selectedLumaveilId(), "C");
    page.moveSelection(1);
    EXPECT_EQ(p.beeps, 2);
    EXPECT_EQ(page.selectedLumaveilId(), "C");
    // Six moves give three selections (A, B, C, at rows 0, 1 and 2) and two beeps at the ends. A
    // beep leaves the selection alone and doesn't scroll.
    EXPECT_EQ(scrolled.count(), 3);
    EXPECT_EQ(scrolled.last().at(0).toInt(), 2);

    // The Favorites page: no remove, every user playlist to add to.
    PlaylistDetailViewModel favorites(p.services());
    favorites.setPlaylistId(PlaylistManager::fullForm(PlaylistManager::favoritesPlaylistID));
    tovrani::PassthroughSubject<PlaylistManager::Favorites> profile;
    // Must come before the send: a passthrough subject keeps no value for later subscribers. The
    // lambda turns a favorite's id into a full item.
    p.manager->configure([](const QString& id) { return std::optional<PlaylistItem>(item(id)); }, profile.publisher());
    profile.send({{"A"}, ProfileManager::FavoritesState::available});
    ASSERT_TRUE(QTest::qWaitFor([&] { return favorites.rows()->rowCount() == 1; }, 5000));
    EXPECT_TRUE(page.rows()->get(0)["canRemove"].toBool());
    EXPECT_FALSE(favorites.rows()->get(0)["canRemove"].toBool());
    const QVariantList favoritesMenu = favorites.itemMenu(0);
    EXPECT_EQ(Pages::kinds(favoritesMenu), (QStringList{"Undo Favorite", "-", "Add to Playlist"}));
    // Creation order, with "Playlist 2" last because the "new" action above made it. "Shown"
    // appears here, since this page belongs to Favorites.
    EXPECT_EQ(Pages::kinds(favoritesMenu[2].toMap()["entries"].toList()),
        (QStringList{"Playlist", "Playlist 1", "Shown", "Playlist 2", "-", "New Playlist…"}));
}

TEST(PlaylistDetail, DropsMoveOnlyTheDraggedRow)
{
    Pages p;
    Playlist five = p.make("Five", {"1", "2", "3", "4", "5"});
    PlaylistDetailViewModel page(p.services());
    page.setPlaylistId(PlaylistManager::fullForm(five.id));
    // Reads the playlist afresh on each call, so it reflects the moves made so far.
    auto order = [&] {
        QStringList ids;
        for (const auto& i : page.playlist()->items)
            ids << i.lumaveilId;
        return ids;
    };
    EXPECT_FALSE(page.drop(2, "1")); // nothing dragged: a plain-text drop is refused
    EXPECT_EQ(page.beginDrag(0), "1");
    // A refused drop leaves the drag running, which is why the valid drop two lines further on
    // still works.
    EXPECT_FALSE(page.drop(2, "something else"));
    EXPECT_FALSE(page.drop(0, "1")); // onto itself
    // The row ends at the target's index: taking "1" out leaves 2 3 4 5, and inserting it at index
    // 2 gives 2 3 1 4 5.
    EXPECT_TRUE(page.drop(2, "1"));
    EXPECT_EQ(order(), (QStringList{"2", "3", "1", "4", "5"}));
    EXPECT_TRUE(page.draggingId().isEmpty());
    EXPECT_FALSE(page.drop(1, "1")); // the drag is over

    page.beginDrag(4);
    page.endDrag(); // a drag that ended elsewhere is forgotten
    EXPECT_FALSE(page.drop(1, "5"));
    page.beginDrag(4);
    // The same rule upwards: "5" leaves 2 3 1 4 and goes in at index 1, giving 2 5 3 1 4.
    EXPECT_TRUE(page.drop(1, "5"));
    EXPECT_EQ(order(), (QStringList{"2", "5", "3", "1", "4"}));
}

TEST(PlaylistRuntime, PlaybackErrorsAreLoggedAndShownOnce)
{
    tovrani::FakeDialogService dialogs;
    tovrani::DialogService::setShared(&dialogs);
    platform::ScopedLogCapture logs;
    // Scripted up front so that the alert, once shown, gets its answer without a user.
    dialogs.scriptAlertAnswer(0);
    presentPlaybackError(tovrani::SimpleError::error("The video is not available"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.alerts().size() == 1; }, 5000));
    EXPECT_EQ(dialogs.alerts()[0].messageText, "The video is not available");
    EXPECT_EQ(apptest::messagesContaining(logs, "Failed to play lumaveil: ").size(), 1);
    EXPECT_TRUE(
        apptest::messagesContaining(logs, "Failed to play lumaveil: ").first().endsWith("Failed to play lumaveil: The video is not available"));
    // Leaves the event loop time to bring up a second alert, which the next check would catch.
    QTest::qWait(50);
    EXPECT_EQ(dialogs.alerts().size(), 1);
    tovrani::DialogService::setShared(nullptr);
}

TEST(PlaylistRuntime, KeyHandlerInstallsOnceAndStartingStates)
{
    PlaylistKeyHandler handler;
    handler.install();
    // Install and uninstall are both repeated, so neither may depend on being called just once.
    handler.install();
    EXPECT_TRUE(handler.isInstalled());
    handler.uninstall();
    handler.uninstall();
    EXPECT_FALSE(handler.isInstalled());

    // Without an argument there is no playlist to edit; given a pointer, the state starts with
    // that playlist.
    EXPECT_FALSE(makeEditingPlaylistState().has_value());
    const std::optional<Playlist> injected = Playlist::make("X", {});
    EXPECT_EQ(makeEditingPlaylistState(&injected), injected);
}
