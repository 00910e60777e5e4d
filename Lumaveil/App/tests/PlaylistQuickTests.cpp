// The playlist pages in a window: drops onto rows and onto the artwork tile, arrow keys, and renders
// at 1280×800 and narrow, light and dark (LUMAVEIL_RENDER_OUTPUT=<dir> keeps the grabs).
#include "Lumaveil/App/Playlists/PlaylistDetailViewModel.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Playlists/PlaylistSheetModel.h"
#include "Lumaveil/App/Playlists/PlaylistsViewModel.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Platform/Screens/Screen.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QDir>
#include <QMimeData>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

PlaylistItem item(const QString& id)
{
    // The values go in by position, so a change to the order of PlaylistItem's members has to be
    // followed here.
    return PlaylistItem{
        id, "Lumaveil " + id, QUrl("file:///v/" + id + ".mov"), QUrl("file:///t/" + id + ".png"), LumaveilType::video, "1.0", std::nullopt, 12.0};
}

// Records where the pages ask a playlist to play; plays nothing unless `plays` (then it makes the queue).
class PlayRecordingManager : public PlaylistManager {
public:
    using PlaylistManager::PlaylistManager;
    // One entry per activate call, in call order, written as the playlist's name, "@" and the
    // display's full-form id or "none". `start` is not part of the entry.
    QStringList activations;
    // Left false, a play is logged and goes no further, which is enough for tests that ask only
    // where it went. The shuffle test sets it to true because it reads the resulting queue back
    // from the settings.
    bool plays = false;
    void activate(const Playlist& p, std::optional<QUuid> display, std::optional<int> start) override
    {
        // The entry is added before the call is passed on. Both happen within one call, so a test
        // that polls `activations` on the same thread looks again only after the base class has
        // returned.
        activations << p.name + "@" + (display ? PlaylistManager::fullForm(*display) : QStringLiteral("none"));
        if (plays)
            PlaylistManager::activate(p, display, start);
    }
};

// Two displays, "Beta" (right) listed after "Alpha" (left) although it comes first.
PlayerArrangement twoIndividualDisplays(QUuid& alpha, QUuid& beta)
{
    // Fixed ids, handed back through the two references, let a test build the object name of a
    // display's menu entry and the expected activation text.
    alpha = QUuid("{10000000-0000-4000-8000-000000000001}");
    beta = QUuid("{20000000-0000-4000-8000-000000000002}");
    // The x offsets put Alpha at 0 and Beta at 1920, directly to its right, while the list below
    // names Beta first. A menu that merely kept the list's order would show them the wrong way
    // round.
    auto sb = std::make_shared<platform::Screen>("Beta", QRect(1920, 0, 1920, 1080), beta);
    auto sa = std::make_shared<platform::Screen>("Alpha", QRect(0, 0, 1920, 1080), alpha);
    return PlayerArrangement::individual({PlayerItem(beta, sb, {}), PlayerItem(alpha, sa, {})});
}

// One test's world: settings, manager, router, display arrangement and the window the pages are
// loaded into. The order of the members matters. They are destroyed from the bottom up, so the
// harness with its pages goes before the arrangement, router, manager, settings and directory that
// the pages work with. A new member the pages depend on belongs above `harness`.
struct PlaylistWindow {
    // Holds the settings, artwork and any picture a test writes. It must come before `suite`,
    // whose initializer calls dir.path(), and it removes the directory when the test ends.
    QTemporaryDir dir;
    platform::UserDefaults suite{QStringLiteral("suite"), dir.path()};
    // Created in the constructor body, since its options have to be filled in first. The recording
    // subclass stands in for the plain manager, so the pages' plays end up in `activations`.
    std::unique_ptr<PlayRecordingManager> manager;
    Router router{false};
    // Tests assign to this to change the displays, also while a page is open. The pages get its
    // publisher through the services below.
    tovrani::Published<PlayerArrangement> arrangement;
    // Counts calls of the beep service, so a test can check that a key press was refused without
    // making a sound.
    int beeps = 0;
    tovrani::QuickHarness harness;

    // Builds the manager and installs the page services before a test loads its page into the
    // harness. A test that needs a certain arrangement or playlist sets it up between this and the
    // load.
    PlaylistWindow()
    {
        // The fixture's items name thumbnails that do not exist (/t/…).
        harness.qmlWarnings().expect(QRegularExpression(QStringLiteral("Cannot read image /t/")));
        PlaylistManager::Options options;
        // Artwork goes below the temporary directory, so a test leaves no pictures behind.
        options.artworkDirectory = dir.filePath("Artwork");
        options.track = [](const QString&, const std::optional<QVariantMap>&) {};
        // No player is selected, so the manager gets no display from here.
        options.selectedPlayerID = [] { return std::optional<QUuid>(); };
        // The constant seed makes this generator yield the same sequence on each run.
        options.random = QRandomGenerator(11);
        manager = std::make_unique<PlayRecordingManager>(suite, options);
        // The services carry bare pointers to the manager and router, and lambdas that capture
        // `this`. They are valid only as long as this object lives, so it must be neither moved
        // nor outlived by them.
        PlaylistPageServices services;
        services.playlists = manager.get();
        services.router = &router;
        services.isFavorite = [](const QString&) { return false; };
        services.arrangement = [this] { return arrangement.publisher(); };
        services.beep = [this] { ++beeps; };
        PlaylistPageServices::install(services);
    }
    // The body runs before the members are destroyed, so the services are withdrawn while the
    // manager and router still exist. Installation is static rather than per window. That is why
    // tests needing several windows give each its own block, ending one before the next is built.
    ~PlaylistWindow() { PlaylistPageServices::install(std::nullopt); }

    // Adds a playlist with the given ids and returns it as it stands after the last one. The
    // result is a snapshot: later moves or removals don't show in it, so tests keep it for its id
    // and read the current order through order().
    Playlist make(const QString& name, const QStringList& ids)
    {
        // The lines below rely on a new playlist being the last in the manager's list, and fetch
        // it from there for each item.
        manager->create(name);
        for (const QString& id : ids)
            manager->addItem(item(id), manager->playlists()->back());
        // Read afresh so that the copy contains the items just added.
        return manager->playlists()->back();
    }
    // Reads the ids from the manager, not from the page, so it shows what was really changed. An
    // unknown id gives an empty list, just as an empty playlist does.
    QStringList order(const QUuid& id) const
    {
        QStringList ids;
        for (const Playlist& p : manager->playlists().value())
            if (p.id == id)
                for (const auto& i : p.items)
                    ids << i.lumaveilId;
        return ids;
    }
    // Collects the items of that name from the whole visual tree, topmost first. Hidden and fading
    // items count too, so a size check can also wait for a removed row to leave. Items at the same
    // height, such as cards side by side, come in no dependable order and have to be told apart by
    // their content.
    QList<QQuickItem*> items(const QString& name) const
    {
        QList<QQuickItem*> found;
        // A std::function, because a lambda held by `auto` could not call itself by name here. It
        // captures itself by reference, which is fine as it is used only within this call.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (at->objectName() == name)
                found << at;
            for (QQuickItem* child : at->childItems())
                walk(child);
        };
        walk(harness.window()->contentItem());
        // Compares scene positions, since each item's own y is relative to its parent and the
        // parents may differ.
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y(); });
        return found;
    }
    // Gives window coordinates rounded to whole pixels, as the mouse and drop events want them.
    // The point holds only for the moment: an item that still moves or fades in has to come to
    // rest before the click.
    QPoint centre(QQuickItem* item) const { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
    // The first item named `name` inside `within`.
    static QQuickItem* inside(QQuickItem* within, const QString& name)
    {
        // The item itself is tested first, then its children depth first. Without a match the
        // result is null, and many callers use it directly, so they must pass a name that is
        // present.
        if (within->objectName() == name)
            return within;
        for (QQuickItem* child : within->childItems())
            if (QQuickItem* found = inside(child, name))
                return found;
        return nullptr;
    }
    // The frame in the window of the opened popup that holds `within` (a menu's entry).
    static QRectF popupFrame(QQuickItem* within)
    {
        // Climbs from the entry towards the root. The popup's item class is private to Qt, so it
        // is recognised by its class name. An invisible popup, or none at all, gives an empty
        // rectangle, which lets callers poll with isEmpty() until the menu shows.
        for (QQuickItem* at = within; at; at = at->parentItem()) {
            if (QByteArray(at->metaObject()->className()).contains("PopupItem"))
                return at->isVisible() ? QRectF(at->mapToScene(QPointF(0, 0)), at->size()) : QRectF();
        }
        return {};
    }
    // Hovers `item` until `done` holds (the page may still lay out under the pointer).
    bool hoverUntil(QQuickItem* item, const std::function<bool()>& done)
    {
        // Makes the pointer's x alternate between one pixel right of the centre and the centre
        // itself (1, 0, 1, 0 …). Repeating one position could go unnoticed as a move, and an item
        // that slid under a resting pointer might then miss its hover.
        int nudge = 0;
        return QTest::qWaitFor(
            [&] {
                // The centre is computed again on each try, so the pointer follows an item that
                // the layout is still moving.
                QTest::mouseMove(harness.window(), centre(item) + QPoint(++nudge % 2, 0));
                return done();
            },
            5000);
    }
    // A platform drop of `data` at `at`: enter, move, drop.
    void dropAt(QPoint at, QMimeData* data)
    {
        // Qt Quick hands a drop to the item that took the drag on entering, so a lone drop event
        // would reach no drop area. sendEvent delivers each event before it returns, so `data` can
        // live on the caller's stack. It stays the caller's property.
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &move);
        QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &drop);
    }
    void save(const QString& name)
    {
        // An unset variable reads as an empty string, and then no picture is grabbed. The test's
        // checks run either way.
        const QString dir = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
        if (!dir.isEmpty())
            harness.grab().save(QDir(dir).filePath(name));
    }
};

} // namespace

// Under a window's 52-point title bar the Playlists title, the playlist header and the placeholder page's
// title start below the bar; the playlist list scrolls on under it.
TEST(PlaylistPagesRender, PagesStartBelowTheTitleBar)
{
    // Wraps the page in a window that declares the 52-point top safe area, at 1280×800. `page` is
    // pasted in as QML source, so any ids inside it must already be text.
    const auto underBar = [](tovrani::QuickHarness& harness, const QByteArray& page) {
        return harness.loadData("import QtQuick\nimport Tovrani.Core\nimport Lumaveil.App\n"
                                "Window { property real topSafeArea: 52; color: Theme.windowBackgroundColor\n  "
                                    + page + " }",
            {}, {1280, 800});
    };
    // A missing item gives -1, which fails the position checks below with a readable number
    // instead of crashing on a null pointer.
    const auto top = [](QQuickItem* item) { return item ? item->mapToScene(QPointF(0, 0)).y() : -1; };
    {
        PlaylistWindow w;
        w.make("Evening", {"A", "B"});
        ASSERT_TRUE(underBar(w.harness, "PlaylistsPage { anchors.fill: parent }")) << w.harness.errors().toStdString();
        // The page shows one card more than the playlists made here: one playlist gives two cards,
        // and the two in other tests give three.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.items("playlistCard").size() == 2; }, 5000));
        // The title sits 16 points below the bar, at 68. The topmost card must start lower still.
        EXPECT_EQ(top(w.harness.find<QQuickItem>("pageTitle")), 52 + 16);
        EXPECT_GT(top(w.items("playlistCard").front()), 52 + 16);
    }
    {
        PlaylistWindow w;
        const Playlist five = w.make("Road Trip", {"1", "2", "3", "4", "5"});
        ASSERT_TRUE(
            underBar(w.harness, "PlaylistDetailPage { anchors.fill: parent; playlistId: \"" + PlaylistManager::fullForm(five.id).toUtf8() + "\" }"))
            << w.harness.errors().toStdString();
        // Rows are created as the page lays out, so positions are read only once all five exist.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.items("playlistItemRow").size() == 5; }, 5000));
        auto* list = w.harness.find<QQuickItem>("playlistItems");
        ASSERT_TRUE(list);
        // The list itself starts at 0, under the bar, so that its content can scroll there. Only
        // the header inside it is pushed down, to 76 or more.
        EXPECT_EQ(top(list), 0) << "the list spans the bar";
        EXPECT_GE(top(w.harness.find<QQuickItem>("playlistHeaderName")), 52 + 24);
    }
    {
        // The placeholder page is loaded into a bare harness, after the previous window has
        // withdrawn its services. Its title belongs at 52 + 44 = 96.
        tovrani::QuickHarness harness;
        ASSERT_TRUE(underBar(harness, "RoutePlaceholderPage { anchors.fill: parent; title: \"Somewhere\" }")) << harness.errors().toStdString();
        EXPECT_EQ(top(harness.find<QQuickItem>("pageTitle")), 52 + 44);
    }
}

TEST(PlaylistPagesRender, PlaylistsPageSheetAndDetailPage)
{
    // Four rounds, each colour scheme at both sizes, and each with new windows. The trace below
    // names the round in a failure message.
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(720, 600)}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(dark ? "dark" : "light").arg(size.width()).toStdString());
            // The theme is shared by the whole process, so it is forced before the pages load and
            // given back to its default after the loops.
            tovrani::Theme::shared()->setForcedDark(dark);
            // Makes names such as "playlists-dark-720.png", so the four rounds don't overwrite one
            // another's pictures.
            const QString suffix = QStringLiteral("-%1-%2.png").arg(dark ? "dark" : "light").arg(size.width());
            {
                PlaylistWindow w;
                w.make("Evening", {"A", "B"});
                // A playlist without items is included so that its card is rendered as well.
                w.make("Empty", {});
                QObject* root = w.harness.loadModule("Lumaveil.App", "PlaylistsPage", {}, size);
                ASSERT_TRUE(root) << w.harness.errors().toStdString();
                // Waits for full opacity as well as for the three cards, because a grab during
                // their fade-in would show them half transparent.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        const auto cards = w.items("playlistCard");
                        return cards.size() == 3 && std::all_of(cards.begin(), cards.end(), [](QQuickItem* c) { return c->opacity() == 1.0; });
                    },
                    5000));
                // The properties can be right before the scene has been drawn with them, so a
                // frame is awaited before the grab.
                ASSERT_TRUE(w.harness.waitForFrame());
                EXPECT_TRUE(w.harness.isShown(w.harness.find<QQuickItem>("newPlaylistButton")));
                EXPECT_EQ(w.harness.find<QQuickItem>("pageTitle")->property("text").toString(), "Playlists");
                w.save("playlists" + suffix);

                auto* model = root->property("model").value<PlaylistsViewModel*>();
                ASSERT_TRUE(model);
                // Opens the sheet through the page's model, which saves the test from depending on
                // where the button lies.
                model->setShowingNewPlaylist(true);
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        // Looked up on each try, since the sheet need not exist yet when the
                        // model's flag is set.
                        auto* sheet = w.harness.find<QObject>("playlistSheet");
                        return sheet && sheet->property("opened").toBool();
                    },
                    5000));
                ASSERT_TRUE(w.harness.waitForFrame());
                w.save("playlist-sheet" + suffix);
            }
            {
                PlaylistWindow w;
                const Playlist five = w.make("Road Trip", {"1", "2", "3", "4", "5"});
                QObject* root =
                    w.harness.loadModule("Lumaveil.App", "PlaylistDetailPage", {{"playlistId", PlaylistManager::fullForm(five.id)}}, size);
                ASSERT_TRUE(root) << w.harness.errors().toStdString();
                ASSERT_TRUE(QTest::qWaitFor([&] { return w.items("playlistItemRow").size() == 5; }, 5000));
                ASSERT_TRUE(w.harness.waitForFrame());
                EXPECT_EQ(w.harness.find<QQuickItem>("playlistHeaderName")->property("text").toString(), "Road Trip");
                // The plural form. The card of a one-item playlist is checked for "1 lumaveil" in
                // another test.
                EXPECT_EQ(w.harness.find<QQuickItem>("playlistHeaderCount")->property("text").toString(), "5 lumaveils");
                EXPECT_TRUE(w.harness.isShown(w.harness.find<QQuickItem>("playlistPlayButton")));
                EXPECT_TRUE(w.harness.isShown(w.harness.find<QQuickItem>("editPlaylistButton")));
                w.save("playlist-detail" + suffix);
            }
        }
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

TEST(PlaylistPagesQuick, RowDropsReorderOnlyTheDraggedItem)
{
    PlaylistWindow w;
    const Playlist five = w.make("Five", {"1", "2", "3", "4", "5"});
    QObject* root = w.harness.loadModule("Lumaveil.App", "PlaylistDetailPage", {{"playlistId", PlaylistManager::fullForm(five.id)}});
    ASSERT_TRUE(root) << w.harness.errors().toStdString();
    // The same model the page uses. The drags below are begun on it directly, while the drops
    // arrive as real window events.
    auto* model = root->property("model").value<PlaylistDetailViewModel*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.items("playlistItemRow").size() == 5; }, 5000));
    ASSERT_TRUE(w.harness.waitForFrame());

    // Onto the row at `row`, once the rows rest where they belong (a move slides them there).
    auto dropText = [&](int row, const QString& text) {
        QQuickItem* target = nullptr;
        // A failed ASSERT leaves only this lambda, not the test. The drop is then skipped and the
        // order check that follows fails too.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Cleared on each try, so a cell found in an earlier try, perhaps gone by now, is
                // not dropped on.
                target = nullptr;
                for (QQuickItem* cell : w.items("playlistItemCell")) {
                    // A resting cell lies at its index times its height: index 2 at twice the
                    // height, within half a pixel. A single cell still sliding makes the whole try
                    // fail, as the centre taken below could otherwise belong to a neighbour.
                    if (qAbs(cell->y() - cell->property("index").toInt() * cell->height()) > 0.5)
                        return false;
                    if (cell->property("index").toInt() == row)
                        target = cell;
                }
                return target != nullptr;
            },
            5000));
        QMimeData data;
        data.setText(text);
        w.dropAt(w.centre(target), &data);
    };
    // Announces which row is being dragged, here the one holding "1". The drop that follows
    // carries the text too, but the last case shows that text alone moves nothing.
    model->beginDrag(0);
    dropText(2, "1");
    // The dragged item takes the index of the row it lands on: "1" dropped on row 2, where "3"
    // was, ends up at index 2 and the two rows it passed move up.
    EXPECT_EQ(w.order(five.id), (QStringList{"2", "3", "1", "4", "5"}));

    // Back to 1…5, then 5 onto 2.
    w.manager->moveItems(w.manager->playlists()->front(), {2}, 0);
    // The manager was changed behind the page, so the next drag waits until the page's model has
    // the new order. Otherwise index 4 might be applied to the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->playlist()->items.front().lumaveilId == "1"; }, 5000));
    // The same rule upwards: "5" from index 4 onto row 1 takes index 1, and "2", "3" and "4" move
    // down by one.
    model->beginDrag(4);
    dropText(1, "5");
    EXPECT_EQ(w.order(five.id), (QStringList{"1", "5", "2", "3", "4"}));

    // A refused drop, then plain text from elsewhere: nothing moves.
    model->beginDrag(0);
    // Dropping a row on itself leaves the order alone. endDrag then clears the drag, so the next
    // drop with the very same text counts as coming from elsewhere.
    dropText(0, "1");
    model->endDrag();
    dropText(3, "1");
    EXPECT_EQ(w.order(five.id), (QStringList{"1", "5", "2", "3", "4"}));
}

TEST(PlaylistPagesQuick, ADroppedPngSetsTheTile)
{
    PlaylistWindow w;
    // The sheet is wrapped in an Item and reached through an alias, which gives the harness an
    // ordinary item to show and the test a handle on the sheet.
    QObject* host = w.harness.loadData("import QtQuick\nimport Lumaveil.App\nItem { property alias sheet: sheet; PlaylistSheet { id: sheet } }");
    ASSERT_TRUE(host) << w.harness.errors().toStdString();
    QObject* root = host->property("sheet").value<QObject*>();
    ASSERT_TRUE(root);
    QMetaObject::invokeMethod(root, "open");
    // The tile's centre is taken further down, so the sheet has to be fully open first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->property("opened").toBool(); }, 5000));
    ASSERT_TRUE(w.harness.waitForFrame());
    auto* sheet = root->property("model").value<PlaylistSheetModel*>();
    ASSERT_TRUE(sheet);
    // Establishes the starting point. Without it, the later hasImage() would not prove that the
    // drop set the picture.
    EXPECT_FALSE(sheet->hasImage());

    QImage image(8, 8, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before being saved.
    image.fill(Qt::cyan);
    const QString png = w.dir.filePath("art.png");
    ASSERT_TRUE(image.save(png));
    QMimeData data;
    // The drop carries a file URL, as one from a file manager does, not the image data itself.
    data.setUrls({QUrl::fromLocalFile(png)});
    auto* tile = w.harness.find<QQuickItem>("playlistArtworkTile");
    ASSERT_TRUE(tile);
    w.dropAt(w.centre(tile), &data);
    // Polled, so the test doesn't depend on the picture being loaded within the drop event.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->hasImage(); }, 5000));
    EXPECT_TRUE(sheet->artworkEdited());
    // The preview comes from the image provider's "mem" path rather than from the dropped file's
    // own URL. Only the prefix is checked.
    EXPECT_TRUE(sheet->artworkSource().startsWith("image://playlistartwork/mem/"));
}

TEST(PlaylistPagesQuick, ArrowKeysSelectCentreAndBeepButLeaveTextFields)
{
    PlaylistWindow w;
    const Playlist three = w.make("Three", {"A", "B", "C"});
    // The page and a text field share one window. The field counts each Down it sees and then sets
    // `accepted` to false, so the key travels on as if the handler were not there.
    const QByteArray qml = R"(
        import QtQuick
        import QtQuick.Controls
        import Lumaveil.App
        Item {
            property alias page: page
            property alias field: field
            property int downs: 0
            PlaylistDetailPage { id: page; anchors.fill: parent; playlistId: ")"
                           + PlaylistManager::fullForm(three.id).toUtf8() + R"(" }
            TextField {
                id: field
                objectName: "otherField"
                x: 600; y: 700; width: 200
                Keys.onDownPressed: (event) => { downs++; event.accepted = false }
            }
        })";
    QObject* root = w.harness.loadData(qml);
    ASSERT_TRUE(root) << w.harness.errors().toStdString();
    auto* page = root->property("page").value<QQuickItem*>();
    auto* model = page->property("model").value<PlaylistDetailViewModel*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.items("playlistItemRow").size() == 3; }, 5000));
    ASSERT_TRUE(w.harness.waitForFrame());
    // Set up before the first key, so that the count below covers every step.
    QSignalSpy scrolled(model, &PlaylistDetailViewModel::scrollToRow);

    // With nothing selected, Down picks the first row. Up from there has nowhere to go, so it
    // beeps.
    QTest::keyClick(w.harness.window(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->selectedLumaveilId() == "A"; }, 5000));
    QTest::keyClick(w.harness.window(), Qt::Key_Up);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.beeps == 1; }, 5000));
    // From "A" the three presses go to "B", to "C", and then past the end, which brings the second
    // beep and leaves "C" selected.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w.harness.window(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.beeps == 2; }, 5000));
    EXPECT_EQ(model->selectedLumaveilId(), "C");
    // One scroll for each row selected: "A", "B" and "C". The two refused keys ask for none.
    EXPECT_EQ(scrolled.count(), 3);

    // A focused text field gets its arrows; the selection stays.
    auto* field = root->property("field").value<QQuickItem*>();
    field->forceActiveFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 5000));
    QTest::keyClick(w.harness.window(), Qt::Key_Up);
    QTest::keyClick(w.harness.window(), Qt::Key_Down);
    // The keys are handled in order, so once the field has counted the Down, the Up before it has
    // been dealt with too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->property("downs").toInt() == 1; }, 5000));
    // Lets queued work run before checking that nothing changed. A late step would otherwise slip
    // past the test.
    QCoreApplication::processEvents();
    EXPECT_EQ(model->selectedLumaveilId(), "C");
    EXPECT_EQ(w.beeps, 2);
}

TEST(PlaylistPagesQuick, CardsShowTheStarAndTheScrimAndPlayOnTheDisplayChosenFromTheirMenu)
{
    PlaylistWindow w;
    const Playlist evening = w.make("Evening", {"A", "B"});
    w.manager->setFavorite(true, evening);
    w.make("Plain", {"C"});
    QUuid alpha;
    QUuid beta;
    w.arrangement = twoIndividualDisplays(alpha, beta);
    // Narrow: the last card's play control sits at the window's right edge.
    QObject* root = w.harness.loadModule("Lumaveil.App", "PlaylistsPage", {}, {600, 600});
    ASSERT_TRUE(root) << w.harness.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.items("playlistCard").size() == 3; }, 5000));
    ASSERT_TRUE(w.harness.waitForFrame());
    // Finds a card by the name it shows, because cards in one line of the grid have no dependable
    // order. Each card has to contain a "playlistCardName", as the result is used without a check.
    const auto card = [&](const QString& name) -> QQuickItem* {
        for (QQuickItem* c : w.items("playlistCard"))
            if (PlaylistWindow::inside(c, "playlistCardName")->property("text").toString() == name)
                return c;
        return nullptr;
    };
    QQuickItem* favourite = card("Evening");
    QQuickItem* plain = card("Plain");
    ASSERT_TRUE(favourite && plain);
    // Both cards contain the badge, so it is its visibility that tells a favourite from the rest.
    EXPECT_TRUE(PlaylistWindow::inside(favourite, "playlistCardFavoriteBadge")->isVisible());
    EXPECT_FALSE(PlaylistWindow::inside(plain, "playlistCardFavoriteBadge")->isVisible());
    EXPECT_EQ(PlaylistWindow::inside(plain, "playlistCardCount")->property("text").toString(), "1 lumaveil");

    // Hovering darkens the artwork and brings the play control; it opens a menu of the displays by name.
    QQuickItem* scrim = PlaylistWindow::inside(plain, "playlistCardScrim");
    QQuickItem* play = PlaylistWindow::inside(plain, "playlistCardPlay");
    // The scrim's opacity is compared with a small tolerance, being a floating-point value reached
    // while the page reacts to the pointer.
    ASSERT_TRUE(w.hoverUntil(plain, [&] { return std::abs(scrim->opacity() - 0.25) < 1e-6 && play->isVisible(); }));
    // Visible is not enough: the overlay must also have finished fading in before its control is
    // clicked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlaylistWindow::inside(plain, "playlistCardPlayOverlay")->opacity() == 1.0; }, 5000));
    QTest::mouseClick(w.harness.window(), Qt::LeftButton, {}, w.centre(play));
    QQuickItem* first = nullptr;
    QQuickItem* second = nullptr;
    QRectF menu;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The search starts at the window's content item because an open menu is not a
            // descendant of the card. The entries are named after the display's id.
            first = PlaylistWindow::inside(w.harness.window()->contentItem(), "playlistCardDisplay_" + PlaylistManager::fullForm(alpha));
            second = PlaylistWindow::inside(w.harness.window()->contentItem(), "playlistCardDisplay_" + PlaylistManager::fullForm(beta));
            // The frame is stored as part of the condition, so when the wait succeeds `menu` holds
            // the rectangle of the menu actually showing.
            return first && second && !(menu = PlaylistWindow::popupFrame(first)).isEmpty();
        },
        5000))
        << w.manager->activations.join(",").toStdString();
    EXPECT_GE(menu.left(), 0);
    EXPECT_LE(menu.right(), w.harness.window()->width()) << "the menu stays inside the window";
    EXPECT_LT(first->mapToScene({0, 0}).y(), second->mapToScene({0, 0}).y()) << "Alpha before Beta";
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->isVisible() && second->height() > 0; }, 5000));
    QTest::mouseClick(w.harness.window(), Qt::LeftButton, {}, w.centre(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.manager->activations.size() == 1; }, 5000));
    // Choosing the second entry must pass on Beta's id, along with the playlist of the card whose
    // menu it was.
    EXPECT_EQ(w.manager->activations.last(), "Plain@" + PlaylistManager::fullForm(beta));

    // Mirrored: the control plays at once, on no display in particular.
    w.arrangement = PlayerArrangement::mirrored(MirroredPlayerItem({}, {}));
    ASSERT_TRUE(w.hoverUntil(plain, [&] { return play->isVisible(); }));
    QTest::mouseClick(w.harness.window(), Qt::LeftButton, {}, w.centre(play));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.manager->activations.size() == 2; }, 5000));
    EXPECT_EQ(w.manager->activations.last(), "Plain@none");

    // Leaving the tile fades the scrim out.
    QTest::mouseMove(w.harness.window(), QPoint(590, 590));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scrim->opacity() == 0.0 && !play->isVisible(); }, 5000));
}

TEST(PlaylistPagesQuick, RowsShowSelectionOverTheDropTintAHoverTintAndFadeOutWhenRemoved)
{
    PlaylistWindow w;
    const Playlist three = w.make("Three", {"A", "B", "C"});
    QUuid alpha;
    QUuid beta;
    // With displays played individually, Play opens a menu, which the end of this test needs.
    w.arrangement = twoIndividualDisplays(alpha, beta);
    QObject* root = w.harness.loadModule("Lumaveil.App", "PlaylistDetailPage", {{"playlistId", PlaylistManager::fullForm(three.id)}}, {720, 600});
    ASSERT_TRUE(root) << w.harness.errors().toStdString();
    auto* model = root->property("model").value<PlaylistDetailViewModel*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.items("playlistItemRow").size() == 3; }, 5000));
    ASSERT_TRUE(w.harness.waitForFrame());
    // Fetches the rows again on each call, so no pointer to a removed row is kept. items() sorts
    // by height, which makes the position in its list the row number.
    const auto highlight = [&](int row) {
        return PlaylistWindow::inside(w.items("playlistItemRow").at(row), "playlistItemRowBackground")->property("highlight").toString();
    };

    // The first row selected and under a drag at once: the selection wins.
    model->select(0);
    // Row 0 now has both states at once, and the tint must stay "selected". Row 1 then shows that
    // a drop target does get its own tint when nothing outranks it.
    model->setDropTarget(0, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return highlight(0) == "selected"; }, 5000));
    model->setDropTarget(1, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return highlight(1) == "dropTarget"; }, 5000));
    model->setDropTarget(1, false);

    // Hovering the 50-point margin beside the last row tints it and shows its remove button.
    QQuickItem* last = w.items("playlistItemRow").at(2);
    QQuickItem* remove = PlaylistWindow::inside(last, "playlistItemRowRemove");
    int nudge = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // x alternates between 21 and 20 in the row's own coordinates, inside the margin, so
            // each try is a real move. The row's centre would not prove that the margin reacts.
            QTest::mouseMove(w.harness.window(), last->mapToScene(QPointF(20 + (++nudge % 2), last->height() / 2)).toPoint());
            return highlight(2) == "hovered" && remove->opacity() == 1.0;
        },
        5000));

    // Removing it: the row fades out before it goes.
    QQuickItem* cell = last->parentItem();
    // The manager has lost the item as soon as the click returns, while the row is still on
    // screen. The page therefore has to keep the cell alive for its fade.
    QTest::mouseClick(w.harness.window(), Qt::LeftButton, {}, w.centre(remove));
    EXPECT_EQ(w.order(three.id), (QStringList{"A", "B"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell->opacity() < 1.0; }, 5000)) << "fading";
    // Waits on a fresh count and no longer touches `cell`, `last` or `remove`, since the fade ends
    // with the row being destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.items("playlistItemRow").size() == 2; }, 5000));

    // Play opens the menu of displays inside the window, however near its right edge.
    QQuickItem* playButton = w.harness.find<QQuickItem>("playlistPlayButton");
    QTest::mouseClick(w.harness.window(), Qt::LeftButton, {}, w.centre(playButton));
    QRectF menu;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem* entry = PlaylistWindow::inside(w.harness.window()->contentItem(), "playlistDisplay_" + PlaylistManager::fullForm(alpha));
            return entry && !(menu = PlaylistWindow::popupFrame(entry)).isEmpty();
        },
        5000));
    EXPECT_GE(menu.left(), 0);
    EXPECT_LE(menu.right(), w.harness.window()->width());
}

TEST(PlaylistPagesQuick, ArrowKeysReachTheOpenMenusAndOtherWindowsAndStepRowsOnlyWhenThePageHasTheKeys)
{
    PlaylistWindow w;
    const Playlist three = w.make("Three", {"A", "B", "C"});
    // Two displays played one by one: Play opens the menu of displays.
    const QUuid d1("{10000000-0000-4000-8000-000000000001}");
    const QUuid d2("{20000000-0000-4000-8000-000000000002}");
    w.arrangement = PlayerArrangement::individual({PlayerItem(d1, std::make_shared<platform::Screen>("DP-1", QRect(0, 0, 1920, 1080), d1), {}),
        PlayerItem(d2, std::make_shared<platform::Screen>("DP-2", QRect(1920, 0, 1920, 1080), d2), {})});
    const QByteArray qml = R"(
        import QtQuick
        import Lumaveil.App
        PlaylistDetailPage { anchors.fill: parent; playlistId: ")"
                           + PlaylistManager::fullForm(three.id).toUtf8() + R"(" })";
    QObject* root = w.harness.loadData(qml);
    ASSERT_TRUE(root) << w.harness.errors().toStdString();
    auto* model = root->property("model").value<PlaylistDetailViewModel*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.items("playlistItemRow").size() == 3; }, 5000));
    ASSERT_TRUE(w.harness.waitForFrame());
    QQuickWindow* window = w.harness.window();
    // A precondition: if Play played at once, the display menu case below would have no menu to
    // open.
    ASSERT_TRUE(model->playIsMenu());
    // Keys reach the focused item of the active window only (other tests' windows share the display).
    const auto activate = [](QWindow* target) {
        return QTest::qWaitFor(
            [&] {
                // Asks again on each try, as a window system may take a while over the request or
                // ignore one.
                if (!target->isActive())
                    target->requestActivate();
                return target->isActive();
            },
            10000);
    };

    // Each menu the page opens: two Downs move the menu's current item, and no row is selected.
    struct MenuCase {
        // `open` performs the click that brings the menu, and `menuName` is the object name to
        // look for. Two cases share "playlistMenu", so `name` is what tells them apart in a
        // failure.
        const char* name;
        std::function<void()> open;
        QString menuName;
    };
    const MenuCase menus[] = {
        {"item menu", [&] { QTest::mouseClick(window, Qt::RightButton, {}, w.centre(w.items("playlistItemRow").at(1))); }, "playlistMenu"},
        {"toolbar menu", [&] { QTest::mouseClick(window, Qt::LeftButton, {}, w.centre(w.items("playlistMoreButton").at(0))); }, "playlistMenu"},
        {"display menu", [&] { QTest::mouseClick(window, Qt::LeftButton, {}, w.centre(w.items("playlistPlayButton").at(0))); },
            "playlistDisplayMenu"},
    };
    for (const MenuCase& menuCase : menus) {
        SCOPED_TRACE(menuCase.name);
        ASSERT_TRUE(activate(window));
        menuCase.open();
        QObject* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Several menus may carry the same object name, so the one that is open is taken.
                for (QObject* candidate : root->findChildren<QObject*>(menuCase.menuName))
                    if (candidate->property("opened").toBool())
                        menu = candidate;
                return menu != nullptr;
            },
            5000));
        // Comparing with the index found on opening avoids assuming whether the menu starts with
        // an entry highlighted.
        const int before = menu->property("currentIndex").toInt();
        QTest::keyClick(window, Qt::Key_Down);

        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("currentIndex").toInt() != before; }, 3000));
        const int first = menu->property("currentIndex").toInt();
        QTest::keyClick(window, Qt::Key_Down);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("currentIndex").toInt() > first; }, 3000));
        QCoreApplication::processEvents();
        // The menu moving is only half of the check. The page must not have acted on the same
        // keys, so its selection is still empty.
        EXPECT_TRUE(model->selectedLumaveilId().isEmpty()) << "the page stepped its rows under the menu";
        QTest::keyClick(window, Qt::Key_Escape);
        // Waits for `visible`, which stays true until the closing animation is over. The next
        // case's click would otherwise meet a menu still on its way out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 3000));
    }

    // Another window of the application (an About window) keeps its arrows.
    tovrani::QuickHarness other;
    // A plain list handles arrow keys by itself, so it shows whether they arrive. Starting at 0,
    // two Downs must bring it to 2, and a key swallowed by the playlist page would leave it short.
    QObject* list = other.loadData(R"(
        import QtQuick
        ListView {
            focus: true
            model: 5
            currentIndex: 0
            delegate: Text { required property int index; text: "Row " + index; height: 20 }
        })",
        {}, QSize(300, 200));
    ASSERT_TRUE(list) << other.errors().toStdString();
    ASSERT_TRUE(other.waitForFrame());
    ASSERT_TRUE(activate(other.window()));
    QTest::keyClick(other.window(), Qt::Key_Down);
    QTest::keyClick(other.window(), Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("currentIndex").toInt() == 2; }, 3000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->selectedLumaveilId().isEmpty());

    // With the menus closed the page has the keys again.
    ASSERT_TRUE(activate(window));
    // Selecting "A" also shows that none of the earlier Downs was counted: a page that had
    // secretly stepped would be further down.
    QTest::keyClick(window, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->selectedLumaveilId() == "A"; }, 5000));
}

// With Shuffle on, the page's Play and a card's play control shuffle the whole list; Return or a
// double-click on a row plays that row's item first and the others shuffled.
TEST(PlaylistPagesQuick, WithShuffleOnPlayShufflesTheWholeListAndARowsItemComesFirst)
{
    // All different, so an order can be compared as a set and a lost item noticed.
    const QStringList ids{"1", "2", "3", "4", "5", "6"};
    // The queue's order after each of `times` plays that `play` asks for.
    const auto queuesOf = [&](PlaylistWindow& w, int times, const std::function<void()>& play) {
        // Opened on the window's own settings, where the manager writes the queue.
        PlayerConfigurationKey config = SharedSettings::makePlayerConfigurationKey(w.suite);
        QList<QStringList> orders;
        for (int i = 0; i < times; ++i) {
            // Waiting for more entries than before, rather than for a fixed number, lets the
            // helper be used repeatedly on one window.
            const qsizetype before = w.manager->activations.size();
            play();
            if (!QTest::qWaitFor([&] { return w.manager->activations.size() > before; }, 5000)) {
                // ASSERT macros return nothing and so can't be used in a lambda with a result. The
                // failure is recorded and the orders gathered so far are returned.
                ADD_FAILURE() << "nothing was played";
                return orders;
            }
            const PlayerQueue queue = config.value().mirrored;
            QStringList order;
            for (const auto& item : queue.items)
                order << item.lumaveilId;
            // The queue starts at its first entry, so the first id in `order` is the item that
            // plays first.
            EXPECT_EQ(queue.index, 0);
            // Six different ids must be left after duplicates are dropped, so a shuffle that lost
            // one fails here.
            EXPECT_EQ(QSet<QString>(order.begin(), order.end()).size(), ids.size()) << order.join(',').toStdString();
            orders << order;
        }
        return orders;
    };
    const auto firsts = [](const QList<QStringList>& orders) {
        QSet<QString> found;
        // value(0) gives an empty string for an empty queue, where at(0) would abort.
        for (const QStringList& order : orders)
            found.insert(order.value(0));
        return found;
    };
    // Called before the page loads. The mirrored arrangement makes Play act at once without a
    // menu, and it matches the `mirrored` part of the configuration that queuesOf reads.
    const auto shuffleOn = [](PlaylistWindow& w) {
        PlayerConfiguration shuffled;
        shuffled.mirrored.isShuffled = true;
        SharedSettings::makePlayerConfigurationKey(w.suite).set(shuffled);
        w.manager->plays = true;
        w.arrangement = PlayerArrangement::mirrored(MirroredPlayerItem({}, {}));
    };

    {
        PlaylistWindow w;
        shuffleOn(w);
        const Playlist six = w.make("Six", ids);
        QObject* root = w.harness.loadModule("Lumaveil.App", "PlaylistDetailPage", {{"playlistId", PlaylistManager::fullForm(six.id)}});
        ASSERT_TRUE(root) << w.harness.errors().toStdString();
        auto* model = root->property("model").value<PlaylistDetailViewModel*>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.items("playlistItemRow").size() == 6; }, 5000));
        ASSERT_TRUE(w.harness.waitForFrame());
        QQuickWindow* window = w.harness.window();

        QQuickItem* playButton = w.harness.find<QQuickItem>("playlistPlayButton");
        const auto played = queuesOf(w, 6, [&] { QTest::mouseClick(window, Qt::LeftButton, {}, w.centre(playButton)); });
        // At least two different first items are wanted, not six. An even shuffle of six would
        // repeat one first item through all six plays only once in 6^5 = 7776 runs.
        EXPECT_GT(firsts(played).size(), 1) << "every Play started with " << QStringList(firsts(played).values()).join(',').toStdString();

        // Return on the fourth row, reached by Tab from Play (keys reach the active window only).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!window->isActive())
                    window->requestActivate();
                return window->isActive();
            },
            10000));
        model->select(3);
        // Gives the index of the row with the keyboard focus, or -1 if the focus is elsewhere or
        // nowhere.
        const auto focusedRow = [&] {
            QQuickItem* focus = window->activeFocusItem();
            return focus && focus->objectName() == QLatin1String("playlistItemCell") ? focus->property("index").toInt() : -1;
        };
        // Ten Tabs at most, so a page whose focus never reaches the row fails at the check below
        // instead of looping forever.
        for (int i = 0; i < 10 && focusedRow() != 3; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        ASSERT_EQ(focusedRow(), 3);
        const auto returned = queuesOf(w, 4, [&] { QTest::keyClick(window, Qt::Key_Return); });
        // Index 3 is the item "4", and it must lead each of the four queues.
        EXPECT_EQ(firsts(returned), QSet<QString>{"4"});
        // The other five have 120 possible orders, so four equal ones from an even shuffle are
        // next to impossible.
        EXPECT_GT(QSet<QStringList>(returned.begin(), returned.end()).size(), 1) << "the others kept one order";

        // A double-click on the second row.
        QQuickItem* second = w.items("playlistItemRow").at(1);
        const auto clicked = queuesOf(w, 1, [&] { QTest::mouseDClick(window, Qt::LeftButton, {}, w.centre(second)); });
        EXPECT_EQ(firsts(clicked), QSet<QString>{"2"});
    }
    {
        PlaylistWindow w;
        shuffleOn(w);
        w.make("Six", ids);
        QObject* root = w.harness.loadModule("Lumaveil.App", "PlaylistsPage", {});
        ASSERT_TRUE(root) << w.harness.errors().toStdString();
        QQuickItem* card = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The page shows a further card besides the one made here, so the right one is
                // picked by its name.
                for (QQuickItem* c : w.items("playlistCard"))
                    if (PlaylistWindow::inside(c, "playlistCardName")->property("text").toString() == "Six")
                        card = c;
                return card != nullptr;
            },
            5000));
        ASSERT_TRUE(w.harness.waitForFrame());
        QQuickItem* play = PlaylistWindow::inside(card, "playlistCardPlay");
        // Hovers afresh before each play, because the control can be clicked only while the
        // pointer is on the card and the overlay has faded in. This lambda returns nothing, so
        // ASSERT is allowed in it.
        const auto played = queuesOf(w, 6, [&] {
            ASSERT_TRUE(
                w.hoverUntil(card, [&] { return play->isVisible() && PlaylistWindow::inside(card, "playlistCardPlayOverlay")->opacity() == 1.0; }));
            QTest::mouseClick(w.harness.window(), Qt::LeftButton, {}, w.centre(play));
        });
        EXPECT_GT(firsts(played).size(), 1) << "every play started with " << QStringList(firsts(played).values()).join(',').toStdString();
    }
}
