// The playlist store, Favorites and the playback queues made from playlists.
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/tests/AppTestSupport.h"
#include "Platform/Log/LogSink.h"
#include "TovraniFoundation/PublisherOperators.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

// Fixed ids keep the expected log lines constant, since those quote the first eight digits: the
// first id appears as individual[10000000].
const QUuid d1("{10000000-0000-4000-8000-000000000001}");
const QUuid d2("{20000000-0000-4000-8000-000000000002}");
const QUuid other("{30000000-0000-4000-8000-000000000003}");

// Two calls with the same id build equal items, so a test can remove or look up an item by
// building it again instead of keeping the original.
PlaylistItem item(const QString& id)
{
    return PlaylistItem{id, "Title " + id, QUrl("file:///v/" + id + ".mov"), QUrl("file:///t/" + id + ".png"), LumaveilType::video, "1.0",
        std::nullopt, std::nullopt};
}

std::vector<PlaylistItem> items(const QStringList& ids)
{
    std::vector<PlaylistItem> result;
    for (const QString& id : ids)
        result.push_back(item(id));
    return result;
}

// Reduces a list to its ids in order, duplicates included, so that a failed comparison prints
// something readable.
QStringList idsOf(const std::vector<PlaylistItem>& list)
{
    QStringList ids;
    for (const auto& i : list)
        ids << i.lumaveilId;
    return ids;
}

// Sets just the items, the place and the source; shuffle and playback mode keep their defaults
// unless a test changes them. No source means that the queue does not come from a playlist. The
// index is not checked against the number of items.
PlayerQueue queueOf(const QStringList& ids, std::int64_t index, std::optional<QUuid> source)
{
    PlayerQueue queue;
    queue.items = items(ids);
    queue.index = index;
    queue.sourcePlaylistId = source;
    return queue;
}

// Small and of a single colour, in a fixed pixel format, so that an image read back from disk can
// be compared for equality after conversion to that format.
QImage solidImage(QColor color)
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// A manager on a temporary suite and artwork folder, with its log lines and analytics events.
struct World {
    // Declared first and therefore destroyed last: the settings file and the artwork live in this
    // folder, and the manager must be gone before it is removed.
    QTemporaryDir dir;
    platform::UserDefaults suite{QString::fromLatin1(SharedSettings::suiteName), dir.path()};
    PlaylistsKey store = SharedSettings::makePlaylistsKey(suite);
    PlayerConfigurationKey config = SharedSettings::makePlayerConfigurationKey(suite);
    // Created before the manager, so lines logged while the manager is being built are captured
    // too.
    platform::ScopedLogCapture logs;
    // The manager asks for this through a callback, so a test may set it at any time before the
    // call that needs a target display.
    std::optional<QUuid> selected;
    QList<QPair<QString, std::optional<QVariantMap>>> events;
    // The last member, so it is destroyed first, while the events and the selected display that
    // its callbacks refer to still exist.
    std::unique_ptr<PlaylistManager> manager;

    // `seed` seeds the manager's random source (the shuffled orders).
    explicit World(std::vector<Playlist> stored = {}, std::optional<PlayerConfiguration> configuration = {}, QString artworkFolder = {},
        std::optional<quint32> seed = {})
    {
        // The stored values are written before the manager exists, so it starts from them as it
        // would from an earlier session. With no playlists given nothing is written, which keeps a
        // fresh suite apart from a stored empty list.
        if (!stored.empty())
            store.set(PlaylistsStore(std::move(stored)));
        if (configuration)
            config.set(*configuration);
        PlaylistManager::Options options;
        // Only the path is chosen here. The folder is not created, so a test can tell from its
        // existence whether the manager wrote artwork.
        options.artworkDirectory = artworkFolder.isEmpty() ? dir.filePath(QStringLiteral("Artwork")) : artworkFolder;
        options.selectedPlayerID = [this] { return selected; };
        options.track = [this](const QString& name, const std::optional<QVariantMap>& properties) { events.append({name, properties}); };
        if (seed)
            options.random = QRandomGenerator(*seed);
        manager = std::make_unique<PlaylistManager>(suite, options);
    }
    // A file that cannot be opened gives empty bytes. Two such results would compare equal, so a
    // test that relies on an unchanged file should first make sure that it holds something.
    QByteArray fileBytes() const
    {
        QFile file(suite.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::vector<Playlist> stored() const { return store.value().playlists; }
    // Read from the store on each call, so the result is a snapshot that does not follow later
    // edits. An index past the end throws and does not return a default playlist.
    Playlist storedPlaylist(int index) const { return stored().at(size_t(index)); }
    // Keeps the records that contain the prefix and cuts off what stands before it, so the
    // expected texts need not include whatever the log puts in front.
    QStringList lines(const QString& prefix = QStringLiteral("PlaylistManager")) const
    {
        QStringList found;
        for (const auto& record : logs.records())
            if (record.message.contains(prefix))
                found << record.message.mid(record.message.indexOf(prefix));
        return found;
    }
};

// The creation time is a constant; the id is new on each call unless given. Rows that must match a
// queue's source therefore pass the id explicitly.
Playlist playlist(const QString& name, const QStringList& ids, QUuid id = QUuid::createUuid())
{
    return Playlist(id, name, items(ids), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
}

// Sets the mode together with the queues, because queues stored under individual displays are used
// only in that mode.
PlayerConfiguration individualWith(DisplayQueues queues)
{
    PlayerConfiguration c;
    c.mode = DisplayMode::individual;
    c.individual = std::move(queues);
    return c;
}

} // namespace

TEST(PlaylistStore, EditsStoreTheContractFormAndFollowTheStoredList)
{
    World w;
    ASSERT_EQ(w.manager->allPlaylists()->size(), 1u);
    EXPECT_EQ(w.manager->allPlaylists()->front().id, PlaylistManager::favoritesPlaylistID);
    EXPECT_EQ(w.manager->allPlaylists()->front().name, "Favorites");

    w.manager->create(QStringLiteral("Evening"), solidImage(Qt::red));
    ASSERT_EQ(w.stored().size(), 1u);
    const Playlist created = w.storedPlaylist(0);
    // This snapshot was taken while the playlist was empty and is passed to every edit below. The
    // second add must still build on the first, so the manager has to find the stored playlist by
    // id and must not write the caller's copy back.
    w.manager->addItem(item("A"), created);
    w.manager->addItem(item("A"), created);
    w.manager->rename(created, QStringLiteral("Night"));
    w.manager->setFavorite(true, created);

    // Reads the raw stored value and not the typed key, so the names and types of the stored
    // fields are checked themselves, as another reader of the file would meet them.
    const QVariantMap root = w.suite.value(QStringLiteral("playlists")).toMap();
    const QVariantMap entry = root.value(QStringLiteral("playlists")).toList().value(0).toMap();
    EXPECT_EQ(QSet<QString>(entry.keyBegin(), entry.keyEnd()), (QSet<QString>{"id", "name", "items", "createdAt", "isFavorite", "artworkURL"}));
    EXPECT_EQ(entry.value("id").toString(), PlaylistManager::fullForm(created.id));
    EXPECT_EQ(entry.value("name").toString(), "Night");
    EXPECT_EQ(entry.value("isFavorite").toBool(), true);
    EXPECT_EQ(entry.value("items").toList().size(), 2); // the same item twice is kept twice
    EXPECT_EQ(entry.value("artworkURL").toString(),
        QUrl::fromLocalFile(w.dir.filePath("Artwork/") + PlaylistManager::fullForm(created.id) + ".png").toString());
    // The time is stored as a plain number, not as a date value or text.
    EXPECT_EQ(entry.value("createdAt").typeId(), QMetaType::Double);

    w.manager->removeItem(item("A"), created);
    EXPECT_TRUE(w.storedPlaylist(0).items.empty()); // both entries go
    // The manager's own list leaves Favorites out, while allPlaylists() puts it in front; that is
    // why the same playlist is at position 1 in the next check.
    EXPECT_EQ(w.manager->playlists()->size(), 1u);
    EXPECT_EQ(w.manager->allPlaylists()->at(1).name, "Night");

    // A write by another program reaches the published lists.
    platform::UserDefaults otherSuite(QString::fromLatin1(SharedSettings::suiteName), w.dir.path());
    // A second settings object on the same folder plays the other program. It replaces the whole
    // list, and the manager learns of it later through the event loop, hence the wait.
    SharedSettings::makePlaylistsKey(otherSuite).set(PlaylistsStore({playlist("Elsewhere", {"X"})}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.manager->playlists()->size() == 1 && w.manager->playlists()->front().name == "Elsewhere"; }, 10000));
    EXPECT_EQ(w.manager->allPlaylists()->size(), 2u);

    // One creation and two additions. Renaming, marking as a favorite, removing and the outside
    // write report no event.
    EXPECT_EQ(w.events.size(), 3);
    EXPECT_EQ(w.events[0].first, "playlist_created");
    EXPECT_FALSE(w.events[0].second.has_value());
    EXPECT_EQ(w.events[1].first, "playlist_lumaveil_added");
    EXPECT_EQ(w.events[1].second->value("lumaveil_id").toString(), "A");
}

// A playlist holds at most as many items as a queue may: one more is refused with a message for the
// user, and neither the playlist nor the queue that plays it grows.
TEST(PlaylistStore, AFullPlaylistRefusesMoreItemsWithAMessage)
{
    // Filled exactly to the limit, so a single further item is the smallest step that has to be
    // refused.
    QStringList ids;
    for (std::size_t i = 0; i < PlayerQueue::maxItems; ++i)
        ids << QStringLiteral("i%1").arg(i);
    const Playlist full = playlist(QStringLiteral("Everything"), ids);
    PlayerConfiguration playing;
    // The queue holds the same items and names the playlist as its source, so an accepted add
    // would have been carried over into it.
    playing.mirrored.items = full.items;
    playing.mirrored.sourcePlaylistId = full.id;
    World w({full}, playing);
    QSignalSpy refused(w.manager.get(), &PlaylistManager::itemRefused);
    w.manager->addItem(item("more"), full);
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(
        refused.at(0).at(0).toString(), QStringLiteral("\u201CEverything\u201D already holds 10,000 lumaveils. Remove some before adding more."));
    EXPECT_EQ(w.storedPlaylist(0).items.size(), PlayerQueue::maxItems);
    EXPECT_EQ(w.config.value().mirrored.items.size(), PlayerQueue::maxItems);
    // The refused add must not be counted as an addition in the analytics either.
    EXPECT_TRUE(w.events.isEmpty());
}

TEST(PlaylistStore, EditsOfFavoritesLeaveTheFileAloneAndLogNothing)
{
    // A stored playlist makes sure there is a file to compare; on an empty suite the comparison of
    // bytes would prove nothing.
    World w({playlist("Mine", {"A"})});
    const QByteArray before = w.fileBytes();
    ASSERT_FALSE(before.isEmpty());
    // Favorites is made from the profile and not stored with the other playlists, so each edit
    // below has to end without a write, a log line or an artwork folder.
    const Playlist favorites = w.manager->favoritesPlaylist();
    w.manager->rename(favorites, "X");
    w.manager->setFavorite(true, favorites);
    w.manager->setArtwork(solidImage(Qt::blue), favorites);
    w.manager->clearArtwork(favorites);
    w.manager->duplicate(favorites);
    w.manager->deletePlaylist(favorites);
    w.manager->addItem(item("B"), favorites);
    w.manager->removeItem(item("A"), favorites);
    EXPECT_EQ(w.fileBytes(), before);
    EXPECT_TRUE(w.lines().isEmpty()) << w.lines().join('\n').toStdString();
    EXPECT_FALSE(QDir(w.dir.filePath("Artwork")).exists());
}

TEST(PlaylistStore, DuplicatesOwnTheirArtworkAndTheLastReferrerTakesTheFileAlong)
{
    World w;
    w.manager->create("Trip", solidImage(Qt::green));
    // A second playlist stands behind the source, so that a copy inserted right after the source
    // (position 1) can be told from one added at the end (position 2).
    w.manager->create("Other");
    const Playlist source = w.storedPlaylist(0);
    w.manager->addItem(item("A"), source);
    w.manager->duplicate(w.storedPlaylist(0));

    ASSERT_EQ(w.stored().size(), 3u);
    const Playlist copy = w.storedPlaylist(1); // right after its source
    EXPECT_EQ(copy.name, "Trip Copy");
    EXPECT_NE(copy.id, source.id);
    EXPECT_FALSE(copy.isFavorite);
    EXPECT_EQ(idsOf(copy.items), QStringList{"A"});
    ASSERT_TRUE(copy.artworkURL && source.artworkURL);
    EXPECT_NE(*copy.artworkURL, *source.artworkURL);
    EXPECT_TRUE(copy.artworkURL->toLocalFile().endsWith(PlaylistManager::fullForm(copy.id) + ".png"));
    // Compares pixels and not just paths: the copy's file must hold the same picture. The
    // conversion is needed because reading a PNG may give another pixel format.
    EXPECT_EQ(QImage(copy.artworkURL->toLocalFile()).convertToFormat(QImage::Format_ARGB32), solidImage(Qt::green));
    EXPECT_TRUE(w.lines().contains("PlaylistManager: duplicated playlist 'Trip' \u2192 'Trip Copy'"));

    w.manager->duplicate(copy);
    EXPECT_EQ(w.storedPlaylist(2).name, "Trip Copy Copy");

    // Clearing one keeps the other's file.
    w.manager->clearArtwork(source);
    // The snapshot taken earlier still knows the old address, so it can be used to look for the
    // file after the stored playlist has lost its artwork.
    EXPECT_FALSE(QFile::exists(source.artworkURL->toLocalFile()));
    EXPECT_TRUE(QFile::exists(copy.artworkURL->toLocalFile()));
    EXPECT_FALSE(w.storedPlaylist(0).artworkURL.has_value());

    // Stored data where two playlists share one file: the file goes with the last of them.
    Playlist shared = copy;
    // A new id but the same artwork address, a state that duplicate() does not produce. The list
    // is therefore written as a whole through save().
    shared.id = QUuid::createUuid();
    std::vector<Playlist> list = w.stored();
    list.push_back(shared);
    w.manager->save(list);
    w.manager->deletePlaylist(copy);
    EXPECT_TRUE(QFile::exists(copy.artworkURL->toLocalFile()));
    w.manager->deletePlaylist(shared);
    EXPECT_FALSE(QFile::exists(copy.artworkURL->toLocalFile()));

    // A stored address outside the artwork folder is never removed.
    QFile outside(w.dir.filePath("keep.png"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("x");
    outside.close();
    // Its address points next to the artwork folder and not into it. Clearing the artwork must
    // then leave the file on disk, since the manager did not put it there.
    Playlist foreign = playlist("Foreign", {});
    foreign.artworkURL = QUrl::fromLocalFile(outside.fileName());
    w.manager->save({foreign});
    w.manager->clearArtwork(foreign);
    EXPECT_TRUE(QFile::exists(outside.fileName()));
}

TEST(PlaylistStore, AnUnwritableArtworkFolderGivesNoAddressAndChangesNothing)
{
    QTemporaryDir blocker;
    // A file where the folder should be: nothing can be made inside it, also for root.
    const QString folder = blocker.filePath("NotAFolder");
    QFile file(folder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    World w({playlist("Mine", {"A"})}, std::nullopt, folder);
    const Playlist mine = w.storedPlaylist(0);
    const QByteArray before = w.fileBytes();
    EXPECT_FALSE(w.manager->saveArtworkImage(solidImage(Qt::red), mine).has_value());
    EXPECT_FALSE(w.manager->saveArtworkImage(QImage(), mine).has_value());
    w.manager->setArtwork(solidImage(Qt::red), mine);
    // setArtwork() stops when no address comes back, so the playlist is not rewritten and the
    // stored bytes stay the same.
    EXPECT_EQ(w.fileBytes(), before);
    // Each refused write says why, and nothing claims an artwork was set.
    ASSERT_EQ(w.lines().size(), 2) << w.lines().join('\n').toStdString();
    for (const QString& line : w.lines())
        EXPECT_TRUE(line.contains("PlaylistManager: artwork not saved: ")) << line.toStdString();
    w.manager->create("New", solidImage(Qt::red));
    // Creating a playlist does not depend on its picture: it is stored as the second one, just
    // without an address.
    EXPECT_FALSE(w.storedPlaylist(1).artworkURL.has_value());
}

TEST(PlaylistStore, FavoritesFollowTheProfile)
{
    // This subject holds no current value, so nothing reaches the manager until the first send().
    tovrani::PassthroughSubject<PlaylistManager::Favorites> favorites;
    const QStringList library{"A", "B", "C"};
    // An id that the library does not know resolves to nothing and is left out of Favorites;
    // "missing" below is such an id.
    auto resolver = [&](const QString& id) { return library.contains(id) ? std::optional<PlaylistItem>(item(id)) : std::nullopt; };

    PlayerConfiguration playing;
    playing.playbackState = PlaybackState::playing;
    playing.mirrored = queueOf({"A", "B"}, 1, PlaylistManager::favoritesPlaylistID);
    // The suite has no playlists of its own, but its stored queue already plays Favorites with "B"
    // current at index 1.
    World w({}, playing);
    w.manager->configure(resolver, favorites.publisher());

    // Unresolved: rebuilt, queues left alone.
    favorites.send({{"C", "missing", "A"}, ProfileManager::FavoritesState::unresolved});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.manager->favoritesPlaylist()->items.size() == 2; }, 5000));
    // Three ids came in and two resolved, in the order of the profile and not of the library.
    EXPECT_EQ(idsOf(w.manager->favoritesPlaylist()->items), (QStringList{"C", "A"}));
    EXPECT_EQ(idsOf(w.manager->allPlaylists()->front().items), (QStringList{"C", "A"}));
    // The queue still holds A and B although Favorites is now C and A. While the state is
    // unresolved the list may be incomplete, and following it would drop "B", the item being
    // played.
    EXPECT_EQ(w.config.value(), playing);

    // Available: the playing queue follows and keeps its current item.
    favorites.send({{"C", "B", "A"}, ProfileManager::FavoritesState::available});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.manager->favoritesPlaylist()->items.size() == 3; }, 5000));
    EXPECT_EQ(idsOf(w.config.value().mirrored.items), (QStringList{"C", "B", "A"}));
    // "B" is the second of C, B, A, so the index is 1 again, now within a queue of three.
    EXPECT_EQ(w.config.value().mirrored.index, 1);

    // Invalidated: empty, and the playing queue goes back to index 0.
    favorites.send({{"C", "B"}, ProfileManager::FavoritesState::invalidated});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.manager->favoritesPlaylist()->items.empty(); }, 5000));
    EXPECT_TRUE(w.config.value().mirrored.items.empty());
    EXPECT_EQ(w.config.value().mirrored.index, 0);
    // Emptying the queue does not pause playback; the state is left as it was.
    EXPECT_EQ(w.config.value().playbackState, PlaybackState::playing);

    // Reordering Favorites goes to the profile only.
    w.manager->moveItems(w.manager->favoritesPlaylist(), {0}, 2);
    // Favorites was empty before the move and stays so, and the move is tried with an offset that
    // has no item, so it must also cope with that.
    EXPECT_TRUE(w.manager->favoritesPlaylist()->items.empty());
}

TEST(PlaylistQueues, FavoritesUpdateOfAShuffledQueueKeepsItsOwnOrder)
{
    PlayerQueue queue = queueOf({"C", "A", "B"}, 2, PlaylistManager::favoritesPlaylistID);
    queue.isShuffled = true;
    // "C" is no longer a favorite and leaves the queue, "A" and "B" keep their places relative to
    // each other, and the new "D" is added behind them. That turns C, A, B into A, B, D.
    PlaylistManager::favoritesUpdate(queue, items({"A", "B", "D"}));
    EXPECT_EQ(idsOf(queue.items), (QStringList{"A", "B", "D"}));
    EXPECT_EQ(queue.index, 1); // B stays current

    PlayerQueue gone = queueOf({"A", "B", "C"}, 2, PlaylistManager::favoritesPlaylistID);
    // "C" at index 2 was current and is gone, and one item remains, so the index is brought down
    // to the last valid one, 0.
    PlaylistManager::favoritesUpdate(gone, items({"A"}));
    EXPECT_EQ(gone.index, 0); // current item gone: clamped
}

// One row: a stored configuration and playlists, an operation, and what must be stored afterwards.
struct QueueCase {
    // Shown when a check fails, and also searched by the loop at the end: a name containing "byte
    // for byte" asks for the file comparison as well.
    const char* name;
    std::vector<Playlist> playlists;
    PlayerConfiguration stored;
    std::function<void(World&)> run;
    // Receives the configuration as it was stored before the operation, for the parts that must
    // not change.
    std::function<void(World&, const PlayerConfiguration& before)> check;
};

TEST(PlaylistQueues, ActivationSteppingAndEditsOverStoredConfigurations)
{
    // Several playlists below share this id. No row stores two of them together, so the id still
    // names one playlist in each world.
    const QUuid p1("{A0000000-0000-4000-8000-00000000000A}");
    const QUuid p2("{B0000000-0000-4000-8000-00000000000B}");
    const Playlist five = playlist("Five", {"1", "2", "3", "4", "5"}, p1);
    const Playlist empty = playlist("Empty", {}, p2);
    const Playlist three = playlist("Three", {"1", "2", "3"}, p1);

    // Differs from a default configuration in each part that activation must either take over
    // (duration and shuffle) or leave alone (the request id and another display's queue).
    PlayerConfiguration mirroredDuration;
    mirroredDuration.mirrored.playbackMode = PlaybackMode::duration(60);
    mirroredDuration.mirrored.isShuffled = true;
    mirroredDuration.playbackRequestID = other;
    mirroredDuration.individual[d1] = queueOf({"x"}, 0, std::nullopt);

    // Stands on the last of three items, where a step forward has to choose between going round
    // and staying. Looping is left at its default, and the variants below switch it off or move to
    // the start.
    PlayerConfiguration looping;
    looping.mirrored = queueOf({"1", "2", "3"}, 2, p1);
    PlayerConfiguration notLooping = looping;
    notLooping.isLooping = false;
    PlayerConfiguration atStart = looping;
    atStart.mirrored.index = 0;
    PlayerConfiguration atStartNotLooping = atStart;
    atStartNotLooping.isLooping = false;

    // Three items from a playlist that the row stores with five: the queue is behind its source.
    PlayerConfiguration stale;
    stale.mirrored = queueOf({"1", "2", "3"}, 1, p1);

    // One queue comes from the playlist and holds two of its five items; the other has no source.
    // An operation on a playlist can thus be seen to touch the first only.
    PlayerConfiguration individual = individualWith({{d1, queueOf({"1", "2"}, 1, p1)}, {d2, queueOf({"a", "b"}, 0, std::nullopt)}});
    // A duration other than the default, so that inheriting it can be told from starting afresh.
    individual.individual[d1].playbackMode = PlaybackMode::duration(120);

    PlayerConfiguration playingFive;
    playingFive.mirrored = queueOf({"1", "2", "3", "4", "5"}, 2, p1);

    // "1" occurs twice, and the current item is the "3" at the end, behind both copies.
    PlayerConfiguration twice;
    twice.mirrored = queueOf({"1", "2", "1", "3"}, 3, p1);
    const Playlist withTwice = playlist("Twice", {"1", "2", "1", "3"}, p1);

    // The functions in the table refer to the playlists and configurations above, which is fine
    // because the loop that runs them is in this same test.
    const std::vector<QueueCase> cases = {
        {"an empty playlist is refused and the file stays byte for byte", {empty}, looping, [&](World& w) { w.manager->activate(empty); },
            [&](World& w, const PlayerConfiguration& before) {
                EXPECT_EQ(w.config.value(), before);
                EXPECT_TRUE(w.lines().contains("PlaylistManager: cannot activate empty playlist " + PlaylistManager::fullForm(p2)));
            }},
        {"mirrored activation inherits duration and shuffle and keeps the rest", {five}, mirroredDuration,
            [&](World& w) { w.manager->activate(five); },
            [&](World& w, const PlayerConfiguration& before) {
                const auto c = w.config.value();
                EXPECT_EQ(c.playbackState, PlaybackState::playing);
                EXPECT_EQ(c.mirrored.index, 0);
                EXPECT_EQ(c.mirrored.sourcePlaylistId, p1);
                EXPECT_EQ(c.mirrored.playbackMode, PlaybackMode::duration(60));
                EXPECT_TRUE(c.mirrored.isShuffled);
                // No seed is given here, so the shuffled order is not predictable. Sorting checks
                // that the five items are all there without expecting a particular order.
                QStringList sorted = idsOf(c.mirrored.items);
                sorted.sort();
                EXPECT_EQ(sorted, (QStringList{"1", "2", "3", "4", "5"}));
                EXPECT_EQ(c.playbackRequestID, before.playbackRequestID);
                EXPECT_EQ(c.individual, before.individual);
                EXPECT_EQ(c.isLooping, before.isLooping);
                EXPECT_TRUE(w.lines().contains("PlaylistManager: activated playlist 'Five' id=" + PlaylistManager::fullForm(p1)));
            }},
        {"individual activation on a named display with no queue: loops 1, unshuffled", {five}, individual,
            [&](World& w) { w.manager->activate(five, other); },
            [&](World& w, const PlayerConfiguration& before) {
                const auto c = w.config.value();
                // Stops this check if the display got no queue; the lookups that follow would
                // throw.
                ASSERT_TRUE(c.individual.count(other));
                // The display had no queue to inherit from, and the 120 seconds of the other
                // display must not be borrowed.
                EXPECT_EQ(c.individual.at(other).playbackMode, PlaybackMode::loops(1));
                EXPECT_FALSE(c.individual.at(other).isShuffled);
                EXPECT_EQ(c.individual.at(d1), before.individual.at(d1));
                EXPECT_EQ(c.mirrored, before.mirrored);
            }},
        {"individual activation on the selected display inherits its duration", {five}, individual,
            [&](World& w) {
                // Set before the call, because activation without a named display asks for the
                // selected one.
                w.selected = d1;
                w.manager->activate(five);
            },
            [&](World& w, const PlayerConfiguration&) {
                const auto c = w.config.value();
                EXPECT_EQ(idsOf(c.individual.at(d1).items), (QStringList{"1", "2", "3", "4", "5"}));
                EXPECT_EQ(c.individual.at(d1).playbackMode, PlaybackMode::duration(120));
                EXPECT_EQ(c.individual.at(d1).index, 0);
            }},
        {"individual activation without any target lands in mirrored", {five}, individualWith({}), [&](World& w) { w.manager->activate(five); },
            [&](World& w, const PlayerConfiguration&) {
                // There are no queues, no selection and no display named. The playlist goes to the
                // mirrored queue, but the mode is not switched along with it.
                const auto c = w.config.value();
                EXPECT_EQ(c.mode, DisplayMode::individual);
                EXPECT_TRUE(c.individual.empty());
                EXPECT_EQ(c.mirrored.sourcePlaylistId, p1);
            }},
        {"advance at the end loops to 0", {three}, looping, [&](World& w) { w.manager->advance(); },
            [&](World& w, const PlayerConfiguration&) { EXPECT_EQ(w.config.value().mirrored.index, 0); }},
        {"advance at the end without looping stays", {three}, notLooping, [&](World& w) { w.manager->advance(); },
            [&](World& w, const PlayerConfiguration&) { EXPECT_EQ(w.config.value().mirrored.index, 2); }},
        {"previous at the start loops to the last", {three}, atStart, [&](World& w) { w.manager->previous(); },
            [&](World& w, const PlayerConfiguration&) {
                EXPECT_EQ(w.config.value().mirrored.index, 2);
                EXPECT_TRUE(w.lines().contains("PlaylistManager: went to previous item"));
                // This line describes the queue as it was on entry, hence index 0 and "Title 1",
                // although the stored index is 2 by now.
                EXPECT_TRUE(
                    w.lines().contains("PlaylistManager [previous() called] mirrored: items=3, index=0, currentItem=Title 1, playlist=A0000000"));
            }},
        {"previous at the start without looping stays", {three}, atStartNotLooping, [&](World& w) { w.manager->previous(); },
            [&](World& w, const PlayerConfiguration&) { EXPECT_EQ(w.config.value().mirrored.index, 0); }},
        {"advance heals 3 to 5, keeps the current item, then steps", {five}, stale, [&](World& w) { w.manager->advance(); },
            [&](World& w, const PlayerConfiguration&) {
                // The queue is first brought from three to five items with "2" still current at
                // index 1, and only then stepped to index 2. Stepping first would work with the
                // wrong length at the end of the shorter queue.
                const auto c = w.config.value();
                EXPECT_EQ(idsOf(c.mirrored.items), (QStringList{"1", "2", "3", "4", "5"}));
                EXPECT_EQ(c.mirrored.index, 2);
                EXPECT_TRUE(w.lines().contains("PlaylistManager healStaleQueue: queue had 3 items, playlist has 5 \u2014 re-syncing"));
                EXPECT_TRUE(w.lines().contains("PlaylistManager advance(): mirrored index 1 \u2192 2, items=5, looping=true"));
            }},
        {"individual stepping skips queues without a source", {five}, individual, [&](World& w) { w.manager->advance(); },
            [&](World& w, const PlayerConfiguration&) {
                const auto c = w.config.value();
                // With its two old items the queue stood at the end and would have gone round to
                // 0. Getting 2 shows that the length was corrected before the step.
                EXPECT_EQ(c.individual.at(d1).index, 2); // healed to 5 items, then stepped
                EXPECT_EQ(c.individual.at(d2).index, 0);
                EXPECT_TRUE(w.lines().contains("PlaylistManager advance(): individual[10000000] index 1 \u2192 2, items=5"));
            }},
        {"a duplicated item is removed from the queue only once", {withTwice}, twice, [&](World& w) { w.manager->removeItem(item("1"), withTwice); },
            [&](World& w, const PlayerConfiguration&) {
                const auto c = w.config.value();
                // The queue loses the first "1" only, so 1, 2, 1, 3 becomes 2, 1, 3 and the
                // current "3" moves from index 3 to 2. The playlist itself loses both copies,
                // which leaves it with two items.
                EXPECT_EQ(idsOf(c.mirrored.items), (QStringList{"2", "1", "3"}));
                EXPECT_EQ(c.mirrored.index, 2); // still "3"
                EXPECT_TRUE(w.storedPlaylist(0).items.size() == 2);
                EXPECT_TRUE(w.lines().contains("PlaylistManager syncActiveQueue: mirrored playlist=A0000000, items 4 \u2192 3, index=2"));
            }},
        {"removing the current item keeps the index, clamped", {three}, looping, [&](World& w) { w.manager->removeItem(item("3"), three); },
            [&](World& w, const PlayerConfiguration&) {
                EXPECT_EQ(idsOf(w.config.value().mirrored.items), (QStringList{"1", "2"}));
                // Index 2 pointed at the removed "3". Two items are left, so it is reduced to 1
                // and "2" becomes current.
                EXPECT_EQ(w.config.value().mirrored.index, 1);
            }},
        {"reorder keeps the current item", {five}, playingFive, [&](World& w) { w.manager->moveItems(five, {2}, 0); },
            [&](World& w, const PlayerConfiguration&) {
                // "3" moves from the third place to the front in both the queue and the playlist,
                // and the index follows it from 2 to 0.
                EXPECT_EQ(idsOf(w.config.value().mirrored.items), (QStringList{"3", "1", "2", "4", "5"}));
                EXPECT_EQ(w.config.value().mirrored.index, 0);
                EXPECT_EQ(idsOf(w.storedPlaylist(0).items), (QStringList{"3", "1", "2", "4", "5"}));
            }},
        {"an edit of a playlist no queue plays writes nothing", {five, empty}, looping, [&](World& w) { w.manager->addItem(item("9"), empty); },
            [&](World& w, const PlayerConfiguration& before) {
                EXPECT_EQ(w.config.value(), before);
                EXPECT_TRUE(w.lines().contains("PlaylistManager syncActiveQueue: playlist=B0000000 not active, no queue updated"));
            }},
        {"in individual mode the mirrored queue is not looked at", {five},
            [&] {
                // Built on the spot from the looping configuration: its mirrored queue comes from
                // the edited playlist, so the mode is the one reason for leaving it alone.
                auto c = looping;
                c.mode = DisplayMode::individual;
                return c;
            }(),
            [&](World& w) { w.manager->addItem(item("9"), five); },
            [&](World& w, const PlayerConfiguration& before) { EXPECT_EQ(w.config.value().mirrored, before.mirrored); }},
        {"deleting a playlist playing on two displays resets both", {five},
            individualWith({{d1, queueOf({"1"}, 0, p1)}, {d2, queueOf({"2"}, 0, p1)}}), [&](World& w) { w.manager->deletePlaylist(five); },
            [&](World& w, const PlayerConfiguration&) {
                const auto c = w.config.value();
                // Compared with a default queue, so the items, the index and the source must all
                // be back to their starting values. The displays keep their entries, which at()
                // requires.
                EXPECT_EQ(c.individual.at(d1), PlayerQueue());
                EXPECT_EQ(c.individual.at(d2), PlayerQueue());
                EXPECT_TRUE(w.stored().empty());
            }},
    };
    for (const QueueCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new world for each row, with its own folder, so no row sees what an earlier one
        // stored.
        World w(row.playlists, row.stored);
        const QByteArray bytes = w.fileBytes();
        // Read back from the store and not taken from the row, so both sides of a comparison have
        // been through the same writing and reading.
        const PlayerConfiguration before = w.config.value();
        row.run(w);
        row.check(w, before);
        if (std::string(row.name).find("byte for byte") != std::string::npos) {
            EXPECT_EQ(w.fileBytes(), bytes);
        }
    }
}

TEST(PlaylistQueues, MoveFollowsTheOffsetRule)
{
    struct Row {
        std::set<int> from;
        int to;
        QStringList expected;
    };
    // The target is an offset in the list before anything is taken out. Moving position 0 to
    // offset 3 puts "1" in front of the old fourth item, giving 2, 3, 1, 4, 5. Offset 5 is the end
    // of the list, several moved items keep their order, and offset 3 for position 3 changes
    // nothing.
    for (const Row& row : std::vector<Row>{{{0}, 3, {"2", "3", "1", "4", "5"}}, {{4}, 1, {"1", "5", "2", "3", "4"}},
             {{0, 2}, 5, {"2", "4", "5", "1", "3"}}, {{3}, 3, {"1", "2", "3", "4", "5"}}}) {
        std::vector<PlaylistItem> list = items({"1", "2", "3", "4", "5"});
        PlaylistManager::move(list, row.from, row.to);
        EXPECT_EQ(idsOf(list), row.expected);
    }
}

TEST(PlaylistQueues, AddsWhileAnotherProgramStepsTheQueueLoseNothing)
{
    const QUuid p1("{A0000000-0000-4000-8000-00000000000A}");
    const Playlist target = playlist("Target", {"seed"}, p1);
    PlayerConfiguration playing;
    playing.playbackState = PlaybackState::playing;
    playing.mirrored = queueOf({"seed"}, 0, p1);
    World w({target}, playing);

    QProcess helper;
    // A real second process and not a thread, so the two sides share nothing but the settings
    // file. The helper is expected next to the test program.
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/LumaveilSuiteHelper"),
        {QStringLiteral("increment"), w.dir.path(), QStringLiteral("100")});
    ASSERT_TRUE(helper.waitForStarted(10000));
    // Each add changes the items of the stored queue while the helper changes its index. Writing
    // back a configuration read too early would undo the other side's step.
    for (int i = 0; i < 100; ++i)
        w.manager->addItem(item(QString::number(i)), target);
    ASSERT_TRUE(helper.waitForFinished(60000));
    // A helper that failed would leave the index short for another reason, so its result is
    // checked before the stored values are.
    ASSERT_EQ(helper.exitCode(), 0);

    const PlayerConfiguration c = w.config.value();
    // The seed and 100 additions make 101 items, and 100 steps from 0 end at index 100. A smaller
    // number in either place means that one writer overwrote the other.
    EXPECT_EQ(c.mirrored.items.size(), 101u);
    EXPECT_EQ(c.mirrored.index, 100);
    EXPECT_EQ(w.storedPlaylist(0).items.size(), 101u);
}

// Play with or without a start (a row's Return or double-click), shuffled or not, on a seeded source: not
// shuffled the queue keeps the order from the start; shuffled the start comes first and the others are
// shuffled, and without a start the whole list is.
TEST(PlaylistQueues, AStartComesFirstAndWithoutOneTheWholeListIsShuffled)
{
    const QStringList ids{"1", "2", "3", "4", "5", "6"};
    const Playlist six = playlist("Six", ids);
    for (const bool shuffled : {false, true}) {
        for (const std::optional<int> start : {std::optional<int>(), std::optional<int>(0), std::optional<int>(3)}) {
            SCOPED_TRACE(
                QStringLiteral("%1, start %2").arg(shuffled ? "shuffled" : "in order", start ? QString::number(*start) : "none").toStdString());
            PlayerConfiguration configuration;
            // Activation takes the shuffle setting from the queue already stored, so it is set
            // there and not passed to the call. Later plays find it in the queue written by the
            // play before.
            configuration.mirrored.isShuffled = shuffled;
            // A fixed seed makes the shuffled orders the same on each run, so the checks on their
            // variety cannot fail by chance now and then.
            World w({six}, configuration, {}, 7);
            QSet<QString> firsts;
            bool restMoved = false;
            // Several plays on one source: a shuffled order may match the list's once, not every time.
            for (int play = 0; play < 8; ++play) {
                w.manager->activate(six, std::nullopt, start);
                const PlayerQueue queue = w.config.value().mirrored;
                const QStringList order = idsOf(queue.items);
                // A set of six different ids shows that no item was lost or replaced by a second
                // copy of another.
                EXPECT_EQ(QSet<QString>(order.begin(), order.end()).size(), ids.size()) << order.join(',').toStdString();
                EXPECT_EQ(queue.isShuffled, shuffled);
                if (!shuffled) {
                    EXPECT_EQ(order, ids);
                    // In order, the start only moves the index: start 3 keeps 1 to 6 in place and
                    // begins at index 3. Shuffled, the start item itself moves to the front and
                    // the index is 0.
                    EXPECT_EQ(queue.index, start.value_or(0));
                    continue;
                }
                EXPECT_EQ(queue.index, 0);
                firsts.insert(order.front());
                if (start) {
                    EXPECT_EQ(order.front(), ids.at(*start));
                    QStringList others = ids;
                    // For start 3 the item "4" is taken out, leaving 1, 2, 3, 5, 6 as the order
                    // that the rest would have without shuffling. One play that differs from it is
                    // enough.
                    others.removeAt(*start);
                    restMoved = restMoved || order.mid(1) != others;
                }
            }
            if (shuffled && start)
                EXPECT_TRUE(restMoved) << "the items after the start kept their order";
            // Without a start the first item is drawn too, so eight plays must not all begin with
            // the same one.
            if (shuffled && !start)
                EXPECT_GT(firsts.size(), 1) << "every play started with " << firsts.values().join(',').toStdString();
        }
    }
}

// The agent steps the queue of the playlist the user adds to: it must never see the longer playlist
// beside the shorter queue, or it copies the playlist in and the add lands a second time.
TEST(PlaylistQueues, AddsToThePlayingPlaylistWhileTheAgentStepsItKeepOneCopyAndThePlace)
{
    const QUuid p1("{A0000000-0000-4000-8000-00000000000A}");
    QStringList ids;
    for (int i = 0; i < 600; ++i)
        ids << QString::number(i % 7); // repeated ids: the place cannot be found by id alone
    const Playlist target = playlist("Target", ids, p1);
    PlayerConfiguration playing;
    playing.playbackState = PlaybackState::playing;
    playing.mirrored = queueOf(ids, 0, p1);
    World w({target}, playing);

    // Fewer steps than the 600 items at the start, so the index never reaches the end and goes
    // round; it must equal the number of steps exactly.
    constexpr int steps = 200;
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/LumaveilSuiteHelper"),
        {QStringLiteral("advance"), w.dir.path(), QString::number(steps)});
    // Waits for output from the helper and not merely for its start, so the additions do not begin
    // before it has reported.
    ASSERT_TRUE(helper.waitForReadyRead(30000));
    for (int i = 0; i < 12; ++i)
        w.manager->addItem(item(QStringLiteral("new%1").arg(i)), target);
    ASSERT_TRUE(helper.waitForFinished(120000));
    ASSERT_EQ(helper.exitCode(), 0);

    const PlayerConfiguration c = w.config.value();
    // 600 items and 12 additions. An add that landed twice in the queue would push its size above
    // that of the playlist.
    EXPECT_EQ(w.storedPlaylist(0).items.size(), 612u);
    EXPECT_EQ(c.mirrored.items.size(), 612u);
    // Compares the order as well, since equal sizes alone would not show an added item in the
    // wrong place.
    EXPECT_EQ(idsOf(c.mirrored.items), idsOf(w.storedPlaylist(0).items));
    // Looking for the current item by id would find an earlier copy of it among the repeated ones
    // and set the index back; each of the 200 steps has to count.
    EXPECT_EQ(c.mirrored.index, steps);
}
