/*
 * Drives the model behind a playlist card, then the QML card and item row, and compares what they
 * report with what was published. The fixture owns publishers for the playlists and the display
 * arrangement and hands out callbacks that read them, so a test changes the world by assigning a
 * new value to a publisher. Activations travel the other way, into a recorded list. Model tests
 * pass the services to the constructor, while view tests install them as process-wide defaults
 * before any QML is loaded and remove them afterwards. Text and menu changes are checked right
 * after the assignment; image loads, hovering and fades need the event loop, so those checks wait
 * with a time limit.
 */
#include "Lumaveil/App/Library/LibraryFormatter.h"
#include "Lumaveil/App/Library/PlaylistCardModel.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"

#include "Platform/Screens/FakeScreenProvider.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace lumaveil;

namespace {

// The id also fills the title and the movie address, so "a" gives "Item a" and /tmp/a.mov. No
// movie is written there; what matters to the artwork tests is the thumbnail, which the caller
// chooses.
PlaylistItem item(const QString& id, const QUrl& thumbnail, std::optional<double> duration = std::nullopt)
{
    PlaylistItem entry;
    entry.lumaveilId = id;
    entry.title = QStringLiteral("Item ") + id;
    entry.url = QUrl::fromLocalFile(QStringLiteral("/tmp/") + id + QStringLiteral(".mov"));
    entry.thumbnailUrl = thumbnail;
    entry.appVersion = QStringLiteral("1.0");
    entry.duration = duration;
    return entry;
}

// The callbacks made by services() capture this fixture, so a model must not outlive it. Models
// local to a test body meet that rule, because they are destroyed before the fixture is.
struct PlaylistCardFixture : ::testing::Test {
    QTemporaryDir dir;
    tovrani::Published<PlayerArrangement> arrangement{PlayerArrangement::mirrored(MirroredPlayerItem({}, {}))};
    tovrani::Published<std::vector<Playlist>> playlists;
    // Each entry is the playlist's id and the display asked for; an empty second half means that
    // no display was named.
    std::vector<std::pair<QUuid, std::optional<QUuid>>> activations;
    // Edits to this member stay local until publish() is called, which lets a test change several
    // fields and send them as one update.
    Playlist playlist{QUuid::createUuid(), QStringLiteral("Evenings"), {}, QDateTime::currentDateTimeUtc()};

    PlaylistCardServices services()
    {
        PlaylistCardServices s;
        s.activate = [this](const Playlist& p, std::optional<QUuid> display) { activations.emplace_back(p.id, display); };
        s.arrangement = [this] { return arrangement.publisher(); };
        s.playlists = [this] { return playlists.publisher(); };
        return s;
    }

    // Writes a real file, because the loading tests need an address that can be read. The suffix
    // in the name selects the file format, so it has to be one that Qt can write, such as .png.
    QUrl image(const QString& name, QColor color = Qt::red)
    {
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(color);
        const QString path = dir.filePath(name);
        picture.save(path);
        return QUrl::fromLocalFile(path);
    }

    // Replaces the whole published list with this one playlist; anything published earlier is
    // gone.
    void publish(const Playlist& p) { playlists = std::vector<Playlist>{p}; }

    // Monitors of these models from the maker "Acme", on the connectors DP-1, DP-2, … in the given order
    // (so the connectors sort the other way round from the names the user sees).
    static PlayerArrangement individual(const QStringList& models)
    {
        QList<PlayerItem> items;
        for (int i = 0; i < models.size(); ++i) {
            auto screen = std::make_shared<const platform::Screen>(
                QStringLiteral("DP-%1").arg(i + 1), QRect(0, 0, 1920, 1080), QUuid::createUuid(), nullptr, QStringLiteral("Acme"), models[i]);
            items.append(PlayerItem(screen, {}));
        }
        return PlayerArrangement::individual(items);
    }
};

TEST(PlaylistCardText, CountsAndRunningTimes)
{
    EXPECT_EQ(PlaylistCardModel::lumaveilCountText(0), "0 lumaveils");
    EXPECT_EQ(PlaylistCardModel::lumaveilCountText(1), "1 lumaveil");
    EXPECT_EQ(PlaylistCardModel::lumaveilCountText(2), "2 lumaveils");
    EXPECT_EQ(PlaylistCardModel::lumaveilCountText(12), "12 lumaveils");

    // Minutes are not folded into hours: 3725 seconds are 62 full minutes (3720) plus 5, hence
    // "62:05". Fractions are cut, not rounded, so 59.9 stays at "0:59". NaN and infinity have no
    // whole seconds to show and give "0:00".
    const std::pair<double, const char*> times[] = {
        {65, "1:05"},
        {5, "0:05"},
        {3725, "62:05"},
        {0, "0:00"},
        {59.9, "0:59"},
        {std::nan(""), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(LibraryFormatter::runningTime(seconds), text) << seconds;
    // An invalid variant and one holding a null pointer both mean that there is no duration, and
    // give empty text. That differs from a duration of zero, which runningTime() shows as "0:00".
    EXPECT_EQ(LibraryFormatter::optionalRunningTime(QVariant()), "");
    EXPECT_EQ(LibraryFormatter::optionalRunningTime(QVariant::fromValue(nullptr)), "");
    EXPECT_EQ(LibraryFormatter::optionalRunningTime(65.0), "1:05");
}

TEST_F(PlaylistCardFixture, FollowsItsPlaylistAndResolvesArtwork)
{
    const QUrl first = image("first.png");
    const QUrl art = image("art.png");
    PlaylistCardModel model(services());
    // The id is set while the published list is still empty. The model has to remember it and pick
    // the playlist up when publish() delivers one, with no second call.
    model.setPlaylistId(playlist.id.toString());
    EXPECT_FALSE(model.hasPlaylist());

    publish(playlist);
    EXPECT_EQ(model.name(), "Evenings");
    EXPECT_EQ(model.countText(), "0 lumaveils");
    EXPECT_TRUE(model.resolvedArtworkURL().isEmpty());

    playlist.items = {item("a", first), item("b", image("second.png"))};
    publish(playlist);
    EXPECT_EQ(model.countText(), "2 lumaveils");
    // Without artwork of its own the playlist shows the thumbnail of its first item; the second
    // item's picture plays no part.
    EXPECT_EQ(model.resolvedArtworkURL(), first);

    playlist.artworkURL = art;
    publish(playlist);
    EXPECT_EQ(model.resolvedArtworkURL(), art);
    EXPECT_FALSE(model.isFavoritesPlaylist());
    EXPECT_FALSE(model.isFavorite());

    Playlist favorites{PlaylistManager::favoritesPlaylistID, QStringLiteral("Favorites"), {}, QDateTime::currentDateTimeUtc()};
    PlaylistCardModel favoritesCard(services());
    // This card receives its playlist directly, not by id through the published list. The reserved
    // id makes it the Favorites card, yet that does not count as being marked as a favorite, so
    // the two answers differ.
    favoritesCard.setPlaylist(favorites);
    EXPECT_TRUE(favoritesCard.isFavoritesPlaylist());
    EXPECT_FALSE(favoritesCard.isFavorite());
}

TEST_F(PlaylistCardFixture, LoadsArtworkOnFirstAppearanceAndOnUrlChangesOnly)
{
    const QUrl first = image("first.png");
    const QUrl art = image("art.png");
    playlist.items = {item("a", first)};
    publish(playlist);
    PlaylistCardModel model(services());
    model.setPlaylistId(playlist.id.toString());
    // The spy is attached once the playlist is known but before the card appears, so its count
    // covers just the image changes caused by loads.
    QSignalSpy images(&model, &PlaylistCardModel::imageChanged);

    // Nothing before the card is on screen.
    EXPECT_FALSE(model.hasLoadInFlight());
    model.setOnScreen(true);
    EXPECT_TRUE(model.hasLoadInFlight());
    ASSERT_TRUE(images.wait(2000));
    EXPECT_EQ(model.image(), first);

    // New artwork replaces the old one without clearing it first.
    playlist.artworkURL = art;
    publish(playlist);
    // Checked before the event loop runs again: the new load has started, but the old picture must
    // remain until the new one is ready, or the card would flash empty.
    EXPECT_EQ(model.image(), first);
    ASSERT_TRUE(images.wait(2000));
    EXPECT_EQ(model.image(), art);
    // Two signals for two loads. An intermediate clearing between the pictures would have made a
    // third.
    EXPECT_EQ(images.count(), 2);

    // A rename keeps the URL: no load.
    playlist.name = QStringLiteral("Nights");
    publish(playlist);
    EXPECT_FALSE(model.hasLoadInFlight());

    // Cleared artwork: the first item's thumbnail again.
    playlist.artworkURL.reset();
    publish(playlist);
    ASSERT_TRUE(images.wait(2000));
    EXPECT_EQ(model.image(), first);

    // Disappearing cancels a load in flight; appearing again does not start another.
    playlist.artworkURL = art;
    publish(playlist);
    model.setOnScreen(false);
    EXPECT_FALSE(model.hasLoadInFlight());
    model.setOnScreen(true);
    EXPECT_FALSE(model.hasLoadInFlight());
    // Gives a load that was cancelled the chance to deliver its result late. Without this turn of
    // the event loop the next check would pass even if cancelling had no effect.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.image(), first);

    // No artwork at all clears the image at once.
    playlist.artworkURL.reset();
    // The items must go as well as the artwork address, otherwise the first thumbnail would step
    // in. With neither left there is nothing to wait for, so the image is checked at once.
    playlist.items.clear();
    publish(playlist);
    EXPECT_TRUE(model.image().isEmpty());
}

// The stored arrangement decides the control: mirrored playback and a single individual display
// have just one place to play, so play() names no display. From two individual displays on, the
// user picks one from the menu.
TEST_F(PlaylistCardFixture, PlayControlIsAMenuOnlyForSeveralIndividualDisplays)
{
    publish(playlist);
    PlaylistCardModel model(services());
    model.setPlaylistId(playlist.id.toString());
    model.setOnScreen(true);
    EXPECT_FALSE(model.showsDisplayMenu());
    model.play();
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].first, playlist.id);
    EXPECT_FALSE(activations[0].second.has_value());

    arrangement = individual({QStringLiteral("Only")});
    EXPECT_FALSE(model.showsDisplayMenu());

    // Created after the switch to a single display, so the count of 1 belongs to the next
    // assignment alone.
    QSignalSpy changes(&model, &PlaylistCardModel::arrangementChanged);
    // Zeta sits on DP-1 and Alpha on DP-2, so a menu left in connector order would list Zeta
    // first. The expected order, Alpha then Zeta, shows that the visible names are sorted.
    arrangement = individual({QStringLiteral("Zeta"), QStringLiteral("Alpha")});
    EXPECT_EQ(changes.count(), 1);
    ASSERT_TRUE(model.showsDisplayMenu());
    const QVariantList displays = model.displays();
    ASSERT_EQ(displays.size(), 2);
    EXPECT_EQ(displays[0].toMap()["name"], "Acme Alpha");
    EXPECT_EQ(displays[1].toMap()["name"], "Acme Zeta");
    const QString alpha = displays[0].toMap()["id"].toString();
    // The menu hands out ids as text, and playOn() takes the same text back; the recorded display
    // must be the id that this text stands for.
    model.playOn(alpha);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[1].second, QUuid(alpha));

    // Off screen the card stops following; back on screen it catches up.
    model.setOnScreen(false);
    arrangement = PlayerArrangement::mirrored(MirroredPlayerItem({}, {}));
    EXPECT_TRUE(model.showsDisplayMenu());
    model.setOnScreen(true);
    EXPECT_FALSE(model.showsDisplayMenu());
}

// QML-made cards get no services from the test code, so they rely on the defaults. These capture
// the fixture and must be taken away again in TearDown(), before it is destroyed. The theme is
// fixed to light for the same span, so the system's appearance does not affect the result.
struct PlaylistCardViewFixture : PlaylistCardFixture {
    void SetUp() override
    {
        PlaylistCardModel::setDefaultServices(services());
        tovrani::Theme::shared()->setForcedDark(false);
    }
    void TearDown() override
    {
        PlaylistCardModel::setDefaultServices({});
        tovrani::Theme::shared()->setForcedDark(std::nullopt);
    }
};

TEST_F(PlaylistCardViewFixture, CardShowsPlaylistAndReportsClicks)
{
    playlist.isFavorite = true;
    playlist.items = {item("a", image("first.png", Qt::blue))};
    publish(playlist);
    tovrani::QuickHarness harness;
    QObject* root = harness.loadData(R"(
        import QtQuick
        import Lumaveil.App
        Item {
            property alias card: card
            property int taps: 0
            PlaylistCard { id: card; x: 20; y: 20; width: 200; onTapped: parent.taps++ }
        })",
        {}, {400, 400});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* card = root->property("card").value<QQuickItem*>();
    card->setProperty("playlistId", playlist.id.toString());
    // The picture loads asynchronously, so the checks wait until its status is 1 and then until a
    // frame has been drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.find<QQuickItem>("playlistCardImage")->property("status").toInt() == 1; }, 10000));
    ASSERT_TRUE(harness.waitForFrame());

    EXPECT_EQ(harness.find<QQuickItem>("playlistCardName")->property("text"), "Evenings");
    EXPECT_EQ(harness.find<QQuickItem>("playlistCardCount")->property("text"), "1 lumaveil");
    EXPECT_TRUE(tovrani::QuickHarness::isShown(harness.find<QQuickItem>("playlistCardFavoriteBadge")));
    EXPECT_FALSE(harness.find<QQuickItem>("playlistCardPlayOverlay")->isVisible());

    // Moves the pointer to `at` until `done` holds (a busy display may deliver a move late, or another
    // window's pointer events in between).
    const auto pointUntil = [&](QPoint at, const std::function<bool()>& done) {
        // Alternates the x position between one point to the right and the exact place, so each
        // retry is a real movement; repeating the same position might produce no hover change.
        int nudge = 0;
        return QTest::qWaitFor(
            [&] {
                QTest::mouseMove(harness.window(), at + QPoint(++nudge % 2, 0));
                return done();
            },
            10000);
    };

    // The gap between artwork and name is part of the tile.
    ASSERT_TRUE(pointUntil(QPoint(120, 222), [&] { return card->property("isHovered").toBool(); }));
    // The card starts at (20, 20) and is 200 wide, so x = 120 is its middle and y = 222 lies 202
    // points below its top edge.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(120, 222));
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->property("taps").toInt() == 1; }, 10000));

    // The play control plays and is not a tile click.
    auto* overlay = harness.find<QQuickItem>("playlistCardPlayOverlay");
    ASSERT_TRUE(pointUntil(QPoint(120, 222), [&] { return overlay->isVisible() && overlay->opacity() == 1.0; }));
    // The overlay's centre is known in its own coordinates, while the click is sent in window
    // coordinates, hence the mapping.
    const QPointF centre = overlay->mapToScene(QPointF(overlay->width() / 2, overlay->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations.size() == 1; }, 10000));
    EXPECT_FALSE(activations[0].second.has_value());
    // Still 1 from the earlier click on the tile: pressing the play control must not also reach
    // the tile beneath it.
    EXPECT_EQ(root->property("taps").toInt(), 1);

    // Pointer off the tile: the control fades out.
    ASSERT_TRUE(pointUntil(QPoint(390, 390), [&] { return !overlay->isVisible(); }));
}

TEST_F(PlaylistCardViewFixture, FavoritesPlaylistShowsGeneratedArtwork)
{
    // The playlist has an item with a usable thumbnail, which an ordinary card would show. That
    // makes the hidden image below a real choice of the generated artwork and not just a lack of
    // pictures.
    Playlist favorites{
        PlaylistManager::favoritesPlaylistID, QStringLiteral("Favorites"), {item("a", image("a.png"))}, QDateTime::currentDateTimeUtc()};
    publish(favorites);
    tovrani::QuickHarness harness;
    QObject* root = harness.loadModule("Lumaveil.App", "PlaylistCard", {{"width", 200}}, {240, 260});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    root->setProperty("playlistId", favorites.id.toString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return tovrani::QuickHarness::isShown(harness.find<QQuickItem>("favoritesArtwork")); }, 2000));
    EXPECT_FALSE(harness.find<QQuickItem>("playlistCardImage")->isVisible());
    EXPECT_FALSE(harness.find<QQuickItem>("playlistCardFavoriteBadge")->isVisible());
    EXPECT_FALSE(harness.find<QQuickItem>("playlistCardPlaceholder")->isVisible());
}

struct PlaylistItemRowFixture : PlaylistCardViewFixture {};

TEST_F(PlaylistItemRowFixture, RowShowsStatesByPrecedence)
{
    // The row lies in a window taller than itself, so "not hovered" is a move inside the window (a move
    // outside it, or the pointer's place before the test, would decide nothing).
    tovrani::QuickHarness harness;
    QObject* frame = harness.loadData(R"(
        import QtQuick
        import Lumaveil.App
        Item {
            id: frame
            required property url picture
            property alias row: row
            PlaylistItemRow { id: row; width: 700; height: 70; title: "Dunes"; thumbnailUrl: frame.picture; duration: 3725; removable: true }
        })",
        {{"picture", image("t.png")}}, {700, 160});
    ASSERT_TRUE(frame) << harness.errors().toStdString();
    QObject* root = frame->property("row").value<QObject*>();
    ASSERT_TRUE(root);
    // The row covers y from 0 to 70 in a window 160 high, so y = 140 is well below it and still
    // inside the window.
    const QPoint outside(350, 140);
    QTest::mouseMove(harness.window(), outside);
    auto* background = harness.find<QQuickItem>("playlistItemRowBackground");
    auto* title = harness.find<QQuickItem>("playlistItemRowTitle");
    EXPECT_EQ(harness.find<QQuickItem>("playlistItemRowDuration")->property("text"), "62:05");
    EXPECT_EQ(background->property("highlight"), "none");

    struct Case {
        bool selected;
        bool dropTarget;
        bool hovered;
        const char* highlight;
    };
    // Selection wins over both other states, and hovering shows when neither of the others is set.
    // The expected font weight below depends on selection alone.
    const Case cases[] = {
        {true, true, false, "selected"},
        {false, true, false, "dropTarget"},
        {false, false, true, "hovered"},
        {true, false, true, "selected"},
    };
    for (const Case& c : cases) {
        root->setProperty("isSelected", c.selected);
        root->setProperty("isDropTarget", c.dropTarget);
        // Inside the 50-point margin counts as the row.
        QTest::mouseMove(harness.window(), c.hovered ? QPoint(20, 35) : outside);
        // Hovering reaches the row through events, so the highlight is read only once isHovered
        // has the value this case wants.
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->property("isHovered").toBool() == c.hovered; }, 2000));
        EXPECT_EQ(background->property("highlight"), c.highlight);
        EXPECT_EQ(title->property("font").value<QFont>().weight(), c.selected ? QFont::DemiBold : QFont::Normal);
    }

    // Hovered: the remove button fades in and reports; the margin click is a tap.
    QSignalSpy removes(root, SIGNAL(removeRequested()));
    // The text form of the signal is used because it is declared in QML and has no C++ member to
    // point at.
    QSignalSpy taps(root, SIGNAL(tapped()));
    auto* remove = harness.find<QQuickItem>("playlistItemRowRemove");
    QTest::mouseMove(harness.window(), QPoint(20, 35));
    ASSERT_TRUE(QTest::qWaitFor([&] { return remove->opacity() == 1.0; }, 2000));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, remove->mapToScene(QPointF(8, 8)).toPoint());
    EXPECT_EQ(removes.count(), 1);
    // The click on the button must stay with the button; the tap count rises only with the next
    // click, 20 points from the edge and so within the 50-point margin.
    EXPECT_EQ(taps.count(), 0);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(20, 35));
    EXPECT_EQ(taps.count(), 1);
}

TEST_F(PlaylistItemRowFixture, RowWithoutDurationOrRemoveKeepsItsLayout)
{
    tovrani::QuickHarness harness;
    QObject* root = harness.loadModule("Lumaveil.App", "PlaylistItemRow", {{"title", "Dunes"}, {"thumbnailUrl", QUrl()}, {"width", 700}}, {700, 70});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    EXPECT_FALSE(harness.find<QQuickItem>("playlistItemRowDuration")->isVisible());
    EXPECT_FALSE(harness.find<QQuickItem>("playlistItemRowRemove")->isVisible());
    EXPECT_TRUE(harness.find<QQuickItem>("playlistItemRowPlaceholder")->isVisible());
    // The title reaches to 16 points (plus its gap) before the trailing margin.
    auto* title = harness.find<QQuickItem>("playlistItemRowTitle");
    // The title ends at 700 - 50 - 16 - 8 = 626, in window coordinates. Half a point of tolerance
    // leaves room for rounding in the layout.
    EXPECT_NEAR(title->mapToScene(QPointF(title->width(), 0)).x(), 700 - 50 - 16 - 8, 0.5);
}

} // namespace
