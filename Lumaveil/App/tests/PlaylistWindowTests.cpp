// The playlist pages in the application's window: a row's menu and its "Add to Playlist" submenu, the
// cards' menu, and the toolbar's menu opened by keys.
#include "AppFlowSupport.h"
#include "ContrastSupport.h"

#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

// Runs the playlist pages in a live application window, using mouse and key events and finding QML
// items by object name. SetUp launches the app and seeds "Evenings" with two items and "Mornings"
// with none. The helpers build on one another: openPlaylist navigates and waits for the rows,
// openAddToPlaylist right-clicks a row and uses openMenu and entry to reach the submenu. Pages,
// menus and their entries appear over several turns of the event loop, so the helpers poll for a
// visible state with a time limit. What a click did to the data is read back from the manager
// through named and idsIn.
struct PlaylistPageWindow : appflow::AppFlow {
    Lumaveil aurora;
    Lumaveil borealis;

    void SetUp() override
    {
        // The base set-up comes first, and the expected warnings are registered before the launch,
        // so that they are in place when the first thumbnail is looked for.
        AppFlow::SetUp();
        // The library's items have no thumbnail files.
        qmlWarnings.expect(QRegularExpression(QStringLiteral("Cannot read image .*/Thumbnails/PLW-")));
        // A fatal failure inside launch() returns from launch() alone; this macro stops SetUp as
        // well, before it uses services that may not exist.
        ASSERT_NO_FATAL_FAILURE(launch());
        aurora = addLibraryVideo(QStringLiteral("PLW-A"), QStringLiteral("Aurora"), 1);
        borealis = addLibraryVideo(QStringLiteral("PLW-B"), QStringLiteral("Borealis"), 2);
        // The loop below walks a copy of the list, because deletePlaylist changes the list itself.
        PlaylistManager& manager = playlists();
        // Tests that share one process share the services: start from no playlist of an earlier one.
        for (const Playlist& earlier : std::vector<Playlist>(manager.playlists().value()))
            manager.deletePlaylist(earlier);
        manager.create(QStringLiteral("Evenings"));
        // Taken while the playlist is still empty; both addItem calls use this copy to name their
        // target.
        const Playlist evenings = manager.playlists()->back();
        manager.addItem(services->library().makePlaylistItem(aurora), evenings);
        manager.addItem(services->library().makePlaylistItem(borealis), evenings);
        // Left empty, so a test that adds one item can expect exactly that one id.
        manager.create(QStringLiteral("Mornings"));
    }

    PlaylistManager& playlists() const { return services->playlistManager(); }
    // Returns a copy of the first playlist with that name. A caller that waits for a change must
    // ask again, as the copy doesn't follow the manager.
    std::optional<Playlist> named(const QString& name) const
    {
        for (const Playlist& p : playlists().playlists().value())
            if (p.name == name)
                return p;
        return std::nullopt;
    }
    // A missing playlist and an empty one both give an empty list, so the tests compare with lists
    // that hold at least one id.
    QStringList idsIn(const QString& name) const
    {
        QStringList ids;
        if (const auto p = named(name))
            for (const PlaylistItem& i : p->items)
                ids << i.lumaveilId;
        return ids;
    }

    // Looks inside one given item, such as a single card. Declaring it hides the base class's
    // functions of the same name, hence the using line below.
    static QString text(QQuickItem* within, const QString& name)
    {
        return QQmlProperty::read(QuickHarness::findItem(within, name), QStringLiteral("text")).toString();
    }
    using AppFlow::text;
    // The shown items named `name`, top to bottom.
    QList<QQuickItem*> shown(const QString& name) const
    {
        QList<QQuickItem*> found;
        // Follows the visual children, not the QObject ones. It is a std::function because a plain
        // lambda can't call itself by name.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (at->objectName() == name && QuickHarness::isShown(at))
                found << at;
            for (QQuickItem* child : at->childItems())
                walk(child);
        };
        walk(window->contentItem());
        // The order of child items need not match the screen, so they are sorted by scene
        // position: index 0 is the topmost row. Items at equal height have no fixed order among
        // themselves.
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) { return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y(); });
        return found;
    }
    // Opens the page of `name` and waits for its `rows` rows.
    bool openPlaylist(const QString& name, int rows)
    {
        const auto p = named(name);
        if (!p)
            return false;
        services->router().navigate(BrowserRoute::playlistDetail(p->id));
        // The title and the rows can arrive at different times, so both must match before the page
        // is given time to settle. The row count has to be exact: a page still filling up doesn't
        // pass.
        return QTest::qWaitFor([&] { return window->title() == name && shown(QStringLiteral("playlistItemRow")).size() == rows; }, 20000)
               && settlePage(QStringLiteral("playlistDetailPage"));
    }
    // The open menu named `name` of `owner`.
    static QObject* openMenu(QObject* owner, const QString& name)
    {
        // Several menus under one owner may share the object name, so the one that reports itself
        // opened is chosen. That property turns true after the opening transition has ended. Null
        // means that none opened in time.
        QObject* open = nullptr;
        QTest::qWaitFor(
            [&] {
                for (QObject* candidate : owner->findChildren<QObject*>(name))
                    if (candidate->property("opened").toBool())
                        open = candidate;
                return open != nullptr;
            },
            10000);
        return open;
    }
    // The entry of `menu` titled `title`, once it is laid out.
    static QQuickItem* entry(QObject* menu, const QString& title)
    {
        QQuickItem* found = nullptr;
        QTest::qWaitFor(
            [&] {
                const int count = menu->property("count").toInt();
                for (int i = 0; i < count; ++i) {
                    // The menu is known here as a plain QObject, so itemAt is called by name. The
                    // pointer stays null where the call yields no item.
                    QQuickItem* at = nullptr;
                    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, i));
                    // Each "&" is stripped before comparing, so callers pass titles without it:
                    // "Rock && Roll" is found as "Rock  Roll", with two spaces. An entry of zero
                    // height isn't laid out yet and couldn't be clicked.
                    if (at && QQmlProperty::read(at, QStringLiteral("text")).toString().remove(QLatin1Char('&')) == title && at->height() > 0)
                        found = at;
                }
                return found != nullptr;
            },
            10000);
        return found;
    }
    // Right-clicks `target`, then opens the menu's "Add to Playlist" submenu; returns the submenu.
    QObject* openAddToPlaylist(QQuickItem* target, QObject* owner)
    {
        // Moves the pointer onto the target before pressing, so that hover handling sees it there
        // first.
        QTest::mouseMove(window, centre(target));
        QTest::mouseClick(window, Qt::RightButton, {}, centre(target));
        QObject* menu = openMenu(owner, QStringLiteral("playlistMenu"));
        if (!menu)
            return nullptr;
        QQuickItem* add = entry(menu, QStringLiteral("Add to Playlist"));
        if (!add)
            return nullptr;
        // Null for an entry that opens no submenu, which ends the attempt instead of clicking the
        // wrong thing.
        auto* submenu = add->property("subMenu").value<QObject*>();
        if (!submenu)
            return nullptr;
        click(add);
        return QTest::qWaitFor([&] { return submenu->property("opened").toBool(); }, 10000) ? submenu : nullptr;
    }
};

} // namespace

// Each page's menu of its rows or cards, opened (with its submenu shown) and closed, then the page left by
// the sidebar: what the menu made lives as long as the menu and ends with the page.
TEST_F(PlaylistPageWindow, AMenuOfRowsOrCardsOpenedAndClosedOutlivesACollectionAndEndsWithItsPage)
{
    // One row of the table: how to open the page, its object name, and what to right-click. The
    // target is a function because the item doesn't exist until the page has been opened.
    struct PageCase {
        const char* name;
        std::function<bool()> open;
        QString pageName;
        std::function<QQuickItem*()> target;
        bool hasSubmenu;
    };
    const PageCase pages[] = {
        {"a playlist's rows", [&] { return openPlaylist(QStringLiteral("Evenings"), 2); }, QStringLiteral("playlistDetailPage"),
            [&] { return shown(QStringLiteral("playlistItemRow")).front(); }, true},
        {"the playlists' cards",
            [&] {
                services->router().navigate(BrowserRoute::playlists());
                // Three cards: Favorites, which is always present, and the two made in SetUp.
                return QTest::qWaitFor([&] { return shown(QStringLiteral("playlistCard")).size() == 3; }, 20000)
                       && settlePage(QStringLiteral("playlistsPage"));
            },
            QStringLiteral("playlistsPage"),
            [&]() -> QQuickItem* {
                // Cards can lie side by side, where sorting by height gives no reliable order, so
                // the card is picked by its name.
                for (QQuickItem* card : shown(QStringLiteral("playlistCard")))
                    if (text(card, QStringLiteral("playlistCardName")) == QLatin1String("Evenings"))
                        return card;
                return nullptr;
            },
            false},
    };
    for (const PageCase& pageCase : pages) {
        SCOPED_TRACE(pageCase.name);
        ASSERT_TRUE(pageCase.open());
        // A QPointer turns null when its object is destroyed, which is what the checks at the end
        // of the round read.
        QPointer<QQuickItem> page = item(pageCase.pageName);
        ASSERT_TRUE(page);
        QQuickItem* target = pageCase.target();
        ASSERT_TRUE(target);
        QPointer<QObject> submenu;
        QPointer<QObject> menu;
        if (pageCase.hasSubmenu) {
            submenu = openAddToPlaylist(target, page);
            ASSERT_TRUE(submenu) << "the submenu did not open";
            // The parent menu stays open under its submenu, so it can still be looked up by its
            // opened state.
            menu = openMenu(page, QStringLiteral("playlistMenu"));
        } else {
            QTest::mouseMove(window, centre(target));
            QTest::mouseClick(window, Qt::RightButton, {}, centre(target));
            menu = openMenu(page, QStringLiteral("playlistMenu"));
        }
        ASSERT_TRUE(menu) << "the menu did not open";
        // Escape closes the submenu, then the menu.
        const auto closed = [&] { return !menu->property("visible").toBool() && (!submenu || !submenu->property("visible").toBool()); };
        // One press may close one level or both, so the state is checked before each further
        // press. The wait's result is ignored here because the assertion after the loop decides.
        for (int i = 0; i < 3 && !closed(); ++i) {
            key(Qt::Key_Escape);
            QTest::qWaitFor(closed, 2000);
        }
        ASSERT_TRUE(QTest::qWaitFor(closed, 10000));

        // Nothing refers to the submenu from script any more: a collection must leave it to its menu.
        engine->collectGarbage();
        // A collected object may be deleted by a posted event and not at once. Delivering those
        // events now makes a wrongly freed submenu show up in the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (pageCase.hasSubmenu)
            EXPECT_FALSE(submenu.isNull()) << "the submenu was freed while its menu still holds it";

        // Navigating away is what ends the page; the target view must be showing before its
        // destruction is awaited.
        click(waitForShown(QStringLiteral("sidebarEntry_discover")));
        ASSERT_NE(waitForShown(QStringLiteral("discoverView")), nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Delivers pending deletions on each poll, so the page can go as soon as it has
                // been released.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return page.isNull();
            },
            20000))
            << "the page stayed";
        // Checked with no further wait: the menu and submenu must be gone by the time the page is.
        EXPECT_TRUE(menu.isNull()) << "the menu outlived its page";
        EXPECT_TRUE(submenu.isNull()) << "the submenu outlived its page";
    }
}

// The row menu's submenu adds the row's item to another playlist, or to a new one whose page opens.
TEST_F(PlaylistPageWindow, TheRowMenusSubmenuAddsToAPlaylistOrToANewOneAndOpensIt)
{
    // Adds a name with an ampersand to the seeded ones, so the submenu lists "Mornings", "Rock &
    // Roll" and the entry for a new playlist.
    playlists().create(QStringLiteral("Rock & Roll"));
    ASSERT_TRUE(openPlaylist(QStringLiteral("Evenings"), 2));
    QQuickItem* page = item(QStringLiteral("playlistDetailPage"));

    QObject* submenu = openAddToPlaylist(shown(QStringLiteral("playlistItemRow")).at(0), page);
    ASSERT_NE(submenu, nullptr);
    QQuickItem* mornings = entry(submenu, QStringLiteral("Mornings"));
    ASSERT_NE(mornings, nullptr);
    // A name's "&" is shown as such, not taken as a mnemonic (a menu shows "&&" as "&").
    QQuickItem* ampersand = entry(submenu, QStringLiteral("Rock  Roll"));
    ASSERT_NE(ampersand, nullptr);
    // The doubled form is the raw label text; the menu draws it as a single ampersand.
    EXPECT_EQ(QQmlProperty::read(ampersand, QStringLiteral("text")).toString(), QStringLiteral("Rock && Roll"));
    // The top row is Aurora, so "Mornings" must end up holding just PLW-A.
    click(mornings);
    EXPECT_TRUE(QTest::qWaitFor([&] { return idsIn(QStringLiteral("Mornings")) == QStringList{QStringLiteral("PLW-A")}; }, 10000))
        << idsIn(QStringLiteral("Mornings")).join(',').toStdString();

    // By keys: Down to "New Playlist…" in the submenu, then Return.
    submenu = openAddToPlaylist(shown(QStringLiteral("playlistItemRow")).at(1), page);
    ASSERT_NE(submenu, nullptr);
    QQuickItem* fresh = entry(submenu, QStringLiteral("New Playlist\u2026"));
    ASSERT_NE(fresh, nullptr);
    // Presses Down until the entry is highlighted, five times at most, so a submenu that ignores
    // the keys fails the assertion below instead of looping for ever.
    for (int i = 0; i < 5 && !fresh->property("highlighted").toBool(); ++i)
        key(Qt::Key_Down);
    ASSERT_TRUE(fresh->property("highlighted").toBool()) << "the keys did not reach New Playlist";
    key(Qt::Key_Return);
    // No playlist is called "Playlist" yet, so the new one gets that name without a number. It
    // holds Borealis, the second row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return idsIn(QStringLiteral("Playlist")) == QStringList{QStringLiteral("PLW-B")}; }, 10000))
        << "no new playlist holds the item";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->title() == QLatin1String("Playlist") && text(QStringLiteral("titleBarTitle")) == QLatin1String("Playlist"); }, 10000))
        << window->title().toStdString();
    // Adding to another playlist copies the entry: the source still has both, in their old order.
    EXPECT_EQ(idsIn(QStringLiteral("Evenings")), (QStringList{QStringLiteral("PLW-A"), QStringLiteral("PLW-B")}));
}

// Play's label reads on its button in either look, also after the look changed while the page shows.
TEST_F(PlaylistPageWindow, PlayReadsOnItsButtonInEitherLookAfterASwitch)
{
    ASSERT_TRUE(openPlaylist(QStringLiteral("Evenings"), 2));
    // Light comes twice, so the label is checked after a switch in both directions.
    for (const bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        tovrani::Theme::shared()->setForcedDark(dark);
        // Declared outside the wait so that a failure message describes the last frame that was
        // measured.
        contrast::Ink ink;
        const bool readable = QTest::qWaitFor(
            [&] {
                ink = contrast::inkOf(item(QStringLiteral("playlistPlayText")), window->grabWindow());
                // The ground must match the look as well: a frame grabbed before the switch took
                // effect could have good contrast and still show the old look.
                return ink.isDarkGround() == dark && ink.contrast >= 4.5;
            },
            5000);
        // An EXPECT rather than an ASSERT, so a failure still reaches the line that lifts the
        // forced look.
        EXPECT_TRUE(readable) << ink.describe();
    }
    // The theme object is shared across the process, so a look left forced would carry over into
    // later tests.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// The toolbar's ⋮ reached by Tab opens its menu under the button on Return, and again after Escape
// closed it, with the pointer resting elsewhere.
TEST_F(PlaylistPageWindow, ReturnOnTheToolbarsMoreButtonOpensItsMenuUnderTheButtonAlsoAfterEscape)
{
    ASSERT_TRUE(openPlaylist(QStringLiteral("Evenings"), 2));
    QQuickItem* page = item(QStringLiteral("playlistDetailPage"));
    QQuickItem* more = waitForShown(QStringLiteral("playlistMoreButton"));
    ASSERT_NE(more, nullptr);
    // Parks the pointer near the lower left corner. A menu that opened at the pointer instead of
    // the button would then fail the position checks.
    QTest::mouseMove(window, QPoint(40, window->height() - 40));
    // Tabs until the button has focus, with a limit of 80 presses in case it can't be reached.
    for (int i = 0; i < 80 && focusedName() != QLatin1String("playlistMoreButton"); ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focusedName(), QStringLiteral("playlistMoreButton"));
    // The button's frame in scene coordinates, the same system the menu's frame is measured in
    // below.
    const QRectF button(more->mapToScene(QPointF(0, 0)), more->size());

    for (const char* round : {"first Return", "Return after Escape"}) {
        SCOPED_TRACE(round);
        key(Qt::Key_Return);
        QObject* menu = openMenu(page, QStringLiteral("playlistMenu"));
        ASSERT_NE(menu, nullptr);
        QQuickItem* duplicate = entry(menu, QStringLiteral("Duplicate"));
        ASSERT_NE(duplicate, nullptr);
        QRectF frame;
        // Climbs from an entry through its visual parents to the popup's own item, whose frame
        // includes the menu's padding. It stops at the first one found.
        for (QQuickItem* at = duplicate; at && frame.isEmpty(); at = at->parentItem())
            if (QByteArray(at->metaObject()->className()).contains("PopupItem"))
                frame = QRectF(at->mapToScene(QPointF(0, 0)), at->size());
        EXPECT_NEAR(frame.top(), button.bottom(), 2) << "the menu is not under the button";
        // True when the two frames overlap horizontally. The menu may be wider than the button or
        // shifted, but not entirely to one side.
        EXPECT_TRUE(frame.left() <= button.right() && frame.right() >= button.left()) << "the menu is beside the button";
        key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 10000));
        // Focus has to be back on the button before the second round, since Return goes to
        // whatever has focus.
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QLatin1String("playlistMoreButton"); }, 10000)) << focusedName().toStdString();
    }
}
