/*
 * Runs the player settings against real property-list files in temporary directories and checks
 * both the typed values and the stored form. Most cases seed a suite with raw variants or bytes,
 * read or change it through a typed key, then look at the persistent domain, the file or a second
 * defaults object on the same directory. That second look matters because a typed read alone would
 * hide entries that were lost or left behind. The later cases cover playback speeds, which depend
 * on the default locale and on change signals delivered by the event loop, and the equality and
 * flattening of player arrangements.
 */
#include "Lumaveil/Playback/PlaybackSpeedPreferences.h"
#include "Lumaveil/Playback/PlayerArrangement.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "Platform/Defaults/PropertyList.h"
#include "Platform/Log/LogSink.h"
#include "Platform/Screens/FakeScreenProvider.h"
#include "Testing/HostilePlists.h"
#include "Testing/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace lumaveil;
using platform::FakeScreenProvider;

namespace {

// The order of the two members matters: the suite takes its path from the directory, so the
// directory must be constructed first. Members are destroyed in reverse, so the suite also goes
// before its directory is removed.
struct Suite {
    QTemporaryDir dir;
    platform::UserDefaults suite{"suite", dir.path()};
};

} // namespace

TEST(SettingsSuite, EmptySuiteReadsDefaultsAndUnusableEntriesReadAsDefaults)
{
    // Both keys work on one suite, so the test can change the stored entry underneath a key and
    // read again through the same key object.
    Suite s;
    const auto config = SharedSettings::makePlayerConfigurationKey(s.suite);
    const auto playlists = SharedSettings::makePlaylistsKey(s.suite);
    EXPECT_EQ(config.value(), PlayerConfiguration());
    EXPECT_EQ(playlists.value(), PlaylistsStore());
    // The registered default is the dictionary form of the default configuration.
    EXPECT_EQ(s.suite.value("playerConfiguration").toMap().value("version").toLongLong(), 8);

    // An array, a text and a number are all valid property-list values but none is a dictionary,
    // so each must read as the default configuration. The number comes last, which is why the
    // check after the loop expects 3.
    for (const QVariant& bad : {QVariant(QVariantList{1, 2}), QVariant(QStringLiteral("x")), QVariant(3)}) {
        s.suite.setValue("playerConfiguration", bad);
        EXPECT_EQ(config.value(), PlayerConfiguration());
    }
    // The unusable entry stays until a write replaces it.
    EXPECT_EQ(s.suite.persistentDomain().value("playerConfiguration"), QVariant(3));

    // The configuration differs from the default in its mode and in having one display. Indexing
    // the map with a new UUID creates that display's entry, so even an empty queue must come back
    // for the values to compare equal.
    PlayerConfiguration written;
    written.mode = DisplayMode::individual;
    written.individual[QUuid::createUuid()].items = {};
    config.set(written);
    EXPECT_EQ(config.value(), written);
    // QUuid prints its hex digits in lower case, so an upper-case key shows that the writer
    // converts it. The raw domain is read here because the typed value holds a QUuid, in which
    // letter case is already lost.
    const QString key = s.suite.persistentDomain().value("playerConfiguration").toMap().value("individual").toMap().firstKey();
    EXPECT_EQ(key, key.toUpper());
}

TEST(SettingsSuite, OptionalAndTextKeys)
{
    // Two optional keys with different stored forms share the suite: one is plain text, the other
    // a structure stored as JSON text. Neither has a default, so an unset key must read as no
    // value and not as an empty one.
    Suite s;
    platform::DefaultsKey<std::optional<QString>> error("error", std::nullopt, s.suite);
    ClientInfoKey clientInfo("clientInfo", std::nullopt, s.suite);
    EXPECT_EQ(error.value(), std::nullopt);
    EXPECT_EQ(clientInfo.value(), std::nullopt);

    error.set(QStringLiteral("failed"));
    clientInfo.set(tovrani::BundleInfo(QStringLiteral("com.tovrani.Lumaveil.Wallpaper"), QStringLiteral("1.0.0"), QStringLiteral("42")));
    // Setting no value has to remove the entry. The domain is asked directly, since a typed read
    // would give the same empty result if some unusable entry had been left there.
    error.set(std::nullopt);
    EXPECT_FALSE(s.suite.persistentDomain().contains("error"));
    // The comparison is on the exact text, so the order of the JSON keys (build, id, version) and
    // the absence of spaces are part of the stored form.
    EXPECT_EQ(s.suite.value("clientInfo").toString(), R"({"build":"42","id":"com.tovrani.Lumaveil.Wallpaper","version":"1.0.0"})");
    EXPECT_EQ(clientInfo.value()->build, QStringLiteral("42"));
}

// The settings file a key of the size the reader bounds: its items are distinct, as a writer makes them.
QVariantMap storedItem(int i)
{
    // The number goes into the id, title and both URLs, so a test can tell from an id which
    // position survived: the item at place 9999 is item-9999. The optional checksum and duration
    // are left out.
    const QString id = QStringLiteral("item-%1").arg(i);
    return QVariantMap{{"lumaveilId", id}, {"title", id}, {"url", "file:///library/" + id + ".mov"},
        {"thumbnailUrl", "file:///library/" + id + ".png"}, {"type", "video"}, {"appVersion", "1.0"}};
}

// A stored queue or playlist longer than a queue may be reads as its first items (logged), and what is
// written back is that bounded queue.
TEST(SettingsSuite, AStoredQueueOrPlaylistPastTheBoundKeepsItsFirstItems)
{
    QTemporaryDir dir;
    QVariantList items;
    for (int i = 0; i < 12'000; ++i)
        items.append(storedItem(i));
    // The index 11,000 is valid for the 12,000 stored items but lies past the 10,000 that are
    // kept. This separates shortening the list from changing the index, which must be read back as
    // stored.
    const QVariantMap configuration{
        {"mode", QVariantMap{{"mirrored", QVariantMap{}}}}, {"mirrored", QVariantMap{{"items", items}, {"index", 11'000}}}};
    const QVariantMap playlists{{"playlists",
        QVariantList{QVariantMap{{"id", "11111111-2222-4333-8444-555555555555"}, {"name", "All"}, {"items", items}, {"createdAt", 1}}}}};
    // The file is written before any defaults object exists, so the long lists arrive by loading a
    // file and not through a key that might already have shortened them.
    tovrani::testing::writeFile(
        dir.filePath("suite.plist"), platform::PropertyList::toBinary(QVariantMap{{"playerConfiguration", configuration}, {"playlists", playlists}}));

    // The capture starts before the suite is opened and the keys are read, so a message logged at
    // either step is among the records examined below.
    platform::ScopedLogCapture logs;
    platform::UserDefaults suite("suite", dir.path());
    ASSERT_TRUE(suite.isPersistent());
    const auto config = SharedSettings::makePlayerConfigurationKey(suite);
    const PlayerConfiguration read = config.value();
    // A fatal check is used because the next line calls back(), which is undefined on an empty
    // list. With the first 10,000 of item-0 to item-11999 kept, the last one is item-9999; keeping
    // the tail instead would end in item-11999.
    ASSERT_EQ(read.mirrored.items.size(), PlayerQueue::maxItems);
    EXPECT_EQ(read.mirrored.items.back().lumaveilId, "item-9999");
    EXPECT_EQ(read.mirrored.index, 11'000); // past the kept items: no current item, as for any index out of range
    const PlaylistsStore store = SharedSettings::makePlaylistsKey(suite).value();
    ASSERT_EQ(store.playlists.size(), 1u);
    EXPECT_EQ(store.playlists[0].items.size(), PlayerQueue::maxItems);
    const auto records = logs.records();
    EXPECT_TRUE(
        std::any_of(records.begin(), records.end(), [](const auto& r) { return r.message.contains("holds 12000 items; keeping the first 10000"); }));

    // Writing back the value just read must shrink the file as well. The file is parsed again from
    // disk, so the count of 10,000 comes from what was really written and not from anything the
    // suite object holds in memory.
    config.set(read);
    const QVariantMap stored = platform::PropertyList::parse(tovrani::testing::readFile(dir.filePath("suite.plist"))).toMap();
    EXPECT_EQ(stored.value("playerConfiguration").toMap().value("mirrored").toMap().value("items").toList().size(), 10'000);
}

// The suite that grew into a crash loop: 300,000 references to one item (a 1.2 MB file) expand past
// what a suite may hold.
QByteArray sharedItemsSuite()
{
    using tovrani::testing::binaryAscii;
    // Writes each object reference as four bytes, highest byte first, as binary property lists
    // store their numbers. Reference 7 becomes 00 00 00 07. The width must agree with the 1.2 MB
    // in the comment above: 300,000 references of four bytes each.
    const auto refs = [](const QList<quint32>& references) {
        QByteArray bytes;
        for (quint32 reference : references)
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.append(char((reference >> shift) & 0xFF));
        return bytes;
    };
    // A binary property-list dictionary is a marker byte, then all key references, then all value
    // references. The low four bits of the marker hold the entry count, so six entries give 0xD6.
    // Those bits can state at most 14 entries directly, since 15 announces a separate count; a
    // larger dictionary would need another encoding here.
    const auto dictionary = [&](const QList<quint32>& keys, const QList<quint32>& values) {
        return QByteArray(1, char(0xD0 | keys.size())) + refs(keys) + refs(values);
    };
    // Objects refer to each other by their position in this list, so inserting or moving one
    // shifts the numbers used by the others. The path to the items runs 0, 2, 4, 6, and the one
    // item dictionary is object 7. Its six keys are objects 8 to 13, while its values share texts:
    // id and title both use 14, and both URLs use 15.
    QList<QByteArray> objects{dictionary({1}, {2}), binaryAscii("playerConfiguration"), // 0, 1
        dictionary({3}, {4}), binaryAscii("mirrored"),                                  // 2, 3
        dictionary({5}, {6}), binaryAscii("items"),                                     // 4, 5
        QByteArray(),                                                                   // 6: the items
        dictionary({8, 9, 10, 11, 12, 13}, {14, 14, 15, 15, 16, 17}), binaryAscii("lumaveilId"), binaryAscii("title"), binaryAscii("url"),
        binaryAscii("thumbnailUrl"), binaryAscii("type"), binaryAscii("appVersion"), binaryAscii("a"), binaryAscii("file:///a.mov"),
        binaryAscii("video"), binaryAscii("1.0")};
    // Fills the place reserved at position 6 with an array that names object 7 in every slot. The
    // file therefore stores the item once, while a reader that expands references would build
    // 300,000 of them.
    objects[6] = tovrani::testing::binaryArray(QList<quint32>(300'000, 7));
    return tovrani::testing::binaryPlist(objects);
}

// A suite both programs refuse is kept beside it, byte for byte, and both go on with defaults in the
// same file: a change is stored for the next start and the other program, and nothing refused is read
// (no 300,000 items built, no shared text converted to gigabytes of JSON).
TEST(SettingsSuite, ARefusedSuiteIsKeptAndTheProgramsGoOnWithDefaultsInOneFile)
{
    // Only the first case is malformed as text. The others are small files whose shared objects
    // grow when expanded: 32 levels that each hold the next one twice give 2^32 leaves, and 1 MiB
    // referenced 100 times gives 100 MiB. The last case puts data under the playlists key, so the
    // refusal isn't tied to one key or one value type.
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"a file cut short", QByteArray("<plist><dict><key>playerConfiguration</key>")},
        {"32 levels of [A, A]", tovrani::testing::sharedBinaryDictionary("playerConfiguration", 32)},
        {"300,000 shared items", sharedItemsSuite()},
        {"a 1 MiB text referenced 100 times", tovrani::testing::sharedBinaryTextInside("playerConfiguration", 1 << 20, 100)},
        {"1 MiB of data referenced 100 times", tovrani::testing::sharedBinaryTextInside("playlists", 1 << 20, 100, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        tovrani::testing::writeSettledFile(dir.filePath("suite.plist"), c.file);
        // The first object to open the file plays one program. Its reads give defaults, and by
        // then the refused bytes must already stand in a separate copy, because the later update
        // writes to suite.plist itself.
        platform::UserDefaults app("suite", dir.path());
        const auto config = SharedSettings::makePlayerConfigurationKey(app);
        EXPECT_EQ(config.value(), PlayerConfiguration());
        EXPECT_EQ(SharedSettings::makePlaylistsKey(app).value(), PlaylistsStore());
        const QStringList copies = QDir(dir.path()).entryList({"suite.unreadable-*.plist"}, QDir::Files);
        // Exactly one copy is required before first() is used on the list, as first() is undefined
        // on an empty one.
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(tovrani::testing::readFile(dir.filePath(copies.first())), c.file);

        // The second object opens the directory after the copy was made. It must report that same
        // copy and not make another, which the count at the end of the loop confirms.
        platform::UserDefaults agent("suite", dir.path());
        EXPECT_EQ(agent.unreadableCopy(), dir.filePath(copies.first()));
        config.update([](PlayerConfiguration& configuration) {
            configuration.playbackState = PlaybackState::playing;
            return true;
        });
        // The agent was opened before the change, so reading the new state through it shows that
        // it picks up the other object's write. The object opened afterwards covers the other
        // route, a start that finds the change already in the file.
        EXPECT_EQ(SharedSettings::makePlayerConfigurationKey(agent).value().playbackState, PlaybackState::playing);
        platform::UserDefaults nextStart("suite", dir.path());
        EXPECT_EQ(SharedSettings::makePlayerConfigurationKey(nextStart).value().playbackState, PlaybackState::playing);
        EXPECT_EQ(QDir(dir.path()).entryList({"suite.unreadable-*.plist"}, QDir::Files).size(), 1);
    }
}

// Entries another (newer) version stored in "playerConfiguration", beside its fields or inside its
// queues, survive this version's writes, by set and by update; what this version reads is written as it
// has it (an absent optional field goes, a display it read in lower case is written once, in upper case).
TEST(SettingsSuite, EntriesAnotherVersionStoredInThePlayerConfigurationAreKept)
{
    Suite s;
    const auto config = SharedSettings::makePlayerConfigurationKey(s.suite);
    const QString display = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Starts from the serialized default so that the stored dictionary has all the usual entries,
    // then adds two kinds of extras. The names crossfadeSeconds and shuffleSeed are unknown to the
    // typed configuration, while playbackRequestID is a known optional field that is stored only
    // when set.
    QVariantMap stored = DictionaryBridge<PlayerConfiguration>::serialize(PlayerConfiguration())->toMap();
    const QVariantMap queue = stored.value("mirrored").toMap();
    QVariantMap mirrored = queue;
    mirrored.insert("shuffleSeed", qlonglong(42));
    stored.insert("mirrored", mirrored);
    stored.insert("crossfadeSeconds", 2.5);
    stored.insert("playbackRequestID", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    stored.insert("individual", QVariantMap{{display.toLower(), queue}});
    ASSERT_TRUE(s.suite.setValue("playerConfiguration", stored));

    // The checks separate three outcomes: unknown entries stay, a known field that was cleared
    // goes, and the display key is replaced. Comparing the whole key list catches a lower-case key
    // left standing beside its upper-case form.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const QVariantMap after = s.suite.persistentDomain().value("playerConfiguration").toMap();
        EXPECT_EQ(after.value("crossfadeSeconds"), QVariant(2.5));
        EXPECT_EQ(after.value("mirrored").toMap().value("shuffleSeed"), QVariant(qlonglong(42)));
        EXPECT_FALSE(after.contains("playbackRequestID"));
        EXPECT_EQ(after.value("individual").toMap().keys(), QStringList{display.toUpper()});
    };
    // Clearing the request id must win over keeping what was stored. If the writer merged old
    // entries back without asking which ones it understands, the id would return as though it were
    // unknown.
    config.update([](PlayerConfiguration& c) {
        c.playbackState = PlaybackState::playing;
        c.playbackRequestID.reset();
        return true;
    });
    EXPECT_EQ(config.value().playbackState, PlaybackState::playing);
    check("update");
    // The second write hands over a complete value through set, where the first changed it through
    // a callback. The request id is already gone at this point, so the repeated check also shows
    // that set doesn't bring it back.
    PlayerConfiguration next = config.value();
    next.isLooping = false;
    config.set(next);
    EXPECT_EQ(config.value(), next);
    check("set");
}

// Entries another version stored inside the items of a queue or a playlist stay with their item through
// this version's writes, by update and by set: an item is found again by its id when its list is reordered,
// shortened or grown, a playlist by its id in either letter case.
TEST(SettingsSuite, EntriesAnotherVersionStoredInListItemsStayWithTheirItems)
{
    Suite s;
    const auto itemNamed = [](const QString& id) {
        return PlaylistItem{id, id.toUpper(), QUrl("file:///" + id + ".mov"), QUrl("file:///" + id + ".png"), LumaveilType::video, "1", {}, {}};
    };
    // Returns a changed copy, because toMap() gives a map of its own. The caller has to put the
    // result back into its list, and the list into the enclosing map, or the stored form stays as
    // it was.
    const auto withEntry = [](const QVariant& element, const QString& key, const QVariant& value) {
        QVariantMap map = element.toMap();
        map.insert(key, value);
        return QVariant(map);
    };
    // The unknown entry of each item, by lumaveil id; none for an item without one.
    const auto entries = [](const QVariantList& items, const QString& key) {
        // A map lookup for an absent key yields an invalid QVariant, so an item without the entry
        // still appears in the result with an empty value. The comparison thus checks which items
        // are present as well as what they carry.
        QMap<QString, QVariant> found;
        for (const QVariant& element : items)
            found.insert(element.toMap().value("lumaveilId").toString(), element.toMap().value(key));
        return found;
    };

    const auto config = SharedSettings::makePlayerConfigurationKey(s.suite);
    PlayerConfiguration configuration;
    configuration.mirrored.items = {itemNamed("a"), itemNamed("b"), itemNamed("c")};
    QVariantMap stored = DictionaryBridge<PlayerConfiguration>::serialize(configuration)->toMap();
    QVariantMap mirrored = stored.value("mirrored").toMap();
    QVariantList items = mirrored.value("items").toList();
    // Items a and c get different values, a number and a nested dictionary, and b gets none. If
    // entries were matched by place and not by id, the reordering below would hand them to the
    // wrong items.
    items[0] = withEntry(items[0], "trim", 1.5);
    items[2] = withEntry(items[2], "trim", QVariantMap{{"end", 3}});
    mirrored.insert("items", items);
    stored.insert("mirrored", mirrored);
    ASSERT_TRUE(s.suite.setValue("playerConfiguration", stored));

    const auto storedItems = [&] {
        return s.suite.persistentDomain().value("playerConfiguration").toMap().value("mirrored").toMap().value("items").toList();
    };
    // The new list holds freshly built items that know nothing of the stored extras. From a, b, c
    // it becomes c, d, a: c must bring its dictionary to the front, a its 1.5 to the end, and the
    // new d must stay without an entry although it takes b's place.
    config.update([&](PlayerConfiguration& c) {
        c.mirrored.items = {itemNamed("c"), itemNamed("d"), itemNamed("a")};
        return true;
    });
    const QMap<QString, QVariant> expected{{"c", QVariantMap{{"end", 3}}}, {"d", QVariant()}, {"a", 1.5}};
    EXPECT_EQ(entries(storedItems(), "trim"), expected) << "update: reordered, one gone, one new";
    PlayerConfiguration next = config.value();
    next.mirrored.index = 2;
    next.mirrored.items.push_back(itemNamed("e"));
    config.set(next);
    QMap<QString, QVariant> grown = expected;
    grown.insert("e", QVariant());
    EXPECT_EQ(entries(storedItems(), "trim"), grown) << "set";

    const auto playlists = SharedSettings::makePlaylistsKey(s.suite);
    Playlist playlist = Playlist::make("mine", {itemNamed("x"), itemNamed("y")});
    QVariantMap storedPlaylist =
        DictionaryBridge<PlaylistsStore>::serialize(PlaylistsStore({playlist}))->toMap().value("playlists").toList()[0].toMap();
    // The id is stored in lower case while the writer uses upper case, so the playlist is only
    // found again if its id is compared without regard to case.
    storedPlaylist.insert("id", playlist.id.toString(QUuid::WithoutBraces).toLower());
    storedPlaylist.insert("colour", "teal");
    QVariantList playlistItems = storedPlaylist.value("items").toList();
    playlistItems[0] = withEntry(playlistItems[0], "note", "first");
    storedPlaylist.insert("items", playlistItems);
    ASSERT_TRUE(s.suite.setValue("playlists", QVariantMap{{"playlists", QVariantList{storedPlaylist}}}));
    // Three changes happen in one write: the playlist is renamed, its items are reversed, and a
    // new playlist goes in front of it. The new one also contains an item x, which must not
    // receive the note, because items are matched only within their own playlist.
    playlists.update([&](PlaylistsStore& store) {
        store.playlists[0].name = "renamed";
        std::reverse(store.playlists[0].items.begin(), store.playlists[0].items.end());
        store.playlists.insert(store.playlists.begin(), Playlist::make("new", {itemNamed("x")}));
        return true;
    });
    const QVariantList after = s.suite.persistentDomain().value("playlists").toMap().value("playlists").toList();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].toMap().value("name"), "new");
    EXPECT_FALSE(after[0].toMap().contains("colour"));
    EXPECT_EQ(entries(after[0].toMap().value("items").toList(), "note"), (QMap<QString, QVariant>{{"x", QVariant()}})) << "another playlist's item";
    const QVariantMap kept = after[1].toMap();
    EXPECT_EQ(kept.value("name"), "renamed");
    EXPECT_EQ(kept.value("colour"), "teal");
    EXPECT_EQ(entries(kept.value("items").toList(), "note"), (QMap<QString, QVariant>{{"y", QVariant()}, {"x", "first"}}));
}

// A property list can hold a NaN or an infinity where JSON cannot. In a playlist kept because it does not
// decode, such a number is unreadable and left out, so the kept entry can still be stored and later
// saves of the playlists land instead of failing to encode.
TEST(SettingsSuite, AKeptPlaylistWithNonFiniteNumbersDoesNotStopLaterSaves)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Suite s;
    const auto playlists = SharedSettings::makePlaylistsKey(s.suite);
    // This playlist has no id, which is what keeps it from decoding. The non-finite numbers sit at
    // three depths: a direct field, a nested dictionary and a list.
    const QVariantMap damaged{{"name", "lost"}, {"items", QVariantList{}}, {"createdAt", nan}, {"custom", QVariantMap{{"a", -inf}, {"b", 1.5}}},
        {"list", QVariantList{1, nan, "x"}}};
    const QVariantMap good{{"id", "11111111-2222-4333-8444-555555555555"}, {"name", "ok"}, {"items", QVariantList{}}, {"createdAt", 1}};
    s.suite.setValue("playlists", QVariantMap{{"playlists", QVariantList{damaged, good}}});

    const PlaylistsStore updated = playlists.update([](PlaylistsStore& store) {
        store.playlists.push_back(Playlist::make("new", {}));
        return true;
    });
    // The typed store counts only the readable playlist and the new one. The damaged entry travels
    // along unseen, so the stored list below has three elements.
    ASSERT_EQ(updated.playlists.size(), 2u);

    const QVariantList stored = s.suite.persistentDomain().value("playlists").toMap().value("playlists").toList();
    ASSERT_EQ(stored.size(), 3);
    // Readable playlists are written first and kept entries after them, so the damaged one moves
    // from the first place to the last.
    EXPECT_EQ(stored[0].toMap().value("name"), "ok");
    EXPECT_EQ(stored[1].toMap().value("name"), "new");
    const QVariantMap kept = stored[2].toMap();
    EXPECT_EQ(kept.value("name"), "lost");
    // Only the unreadable numbers go, not what holds them: the custom dictionary keeps b, and the
    // list of 1, NaN and x closes up to 1 and x.
    EXPECT_FALSE(kept.contains("createdAt"));
    EXPECT_EQ(kept.value("custom").toMap(), (QVariantMap{{"b", 1.5}}));
    EXPECT_EQ(kept.value("list").toList(), (QVariantList{1, "x"}));
    EXPECT_EQ(playlists.value().playlists.size(), 2u);
}

TEST(PlaybackSpeed, NormalizesAndLabels)
{
    // A speed outside the accepted range becomes normal speed and is not clamped to the nearest
    // limit: 2.0 gives 1.0. NaN has to be handled too, although it compares false with both
    // limits.
    EXPECT_EQ(PlaybackSpeed::normalized(2.0), 1.0);
    EXPECT_EQ(PlaybackSpeed::normalized(0.25), 1.0);
    EXPECT_EQ(PlaybackSpeed::normalized(0.5), 0.5);
    EXPECT_EQ(PlaybackSpeed::normalized(std::nan("")), 1.0);
    // A default-constructed QLocale holds the current default, saved here because setDefault
    // affects the whole process. The checks in this test are non-fatal, so a failing one still
    // reaches the line that restores it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English));
    EXPECT_EQ(PlaybackSpeed::label(1.0), QStringLiteral("1×"));
    EXPECT_EQ(PlaybackSpeed::label(0.75), QStringLiteral("0.75×"));
    EXPECT_EQ(PlaybackSpeed::label(1.5), QStringLiteral("1.5×"));
    EXPECT_EQ(PlaybackSpeed::label(3.0), QStringLiteral("1×"));
    EXPECT_EQ(PlaybackSpeed::label(-1), QStringLiteral("1×"));
    // Hundredths of the shortest decimal form, ties to even.
    const std::pair<double, const char*> rounded[] = {
        {0.625, "0.62×"}, {0.635, "0.64×"}, {1.125, "1.12×"}, {1.375, "1.38×"}, {0.645, "0.64×"}, {0.6251, "0.63×"}, {0.995, "1×"}, {0.504, "0.5×"}};
    // The row 0.645 shows why the decimal form counts: its double lies slightly above 0.645, so
    // rounding the binary value would give 0.65. Taken as 64.5 hundredths it is a tie and goes to
    // the even 64. In the same way 0.995 is 99.5 hundredths, becomes 100 and prints without
    // decimals.
    for (const auto& [speed, label] : rounded)
        EXPECT_EQ(PlaybackSpeed::label(speed), QString::fromUtf8(label)) << speed;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(PlaybackSpeed::label(1.25), QStringLiteral("1,25×"));
    QLocale::setDefault(previous);
}

TEST(PlaybackSpeedPreferences, KeepsOnlyValidSpeedsAndWritesOnlyChanges)
{
    Suite s;
    // Of the four entries only c survives reading: a is normal speed, which needs no entry, b lies
    // below the range, and d is infinite.
    s.suite.setValue("playbackSpeeds", QVariantMap{{"a", 1.0}, {"b", 0.25}, {"c", 1.25}, {"d", std::numeric_limits<double>::infinity()}});
    PlaybackSpeedPreferences preferences(s.suite);
    EXPECT_EQ(preferences.values().value(), (PlaybackSpeedMap{{"c", 1.25}}));
    EXPECT_EQ(preferences.speed("zzz"), 1.0);

    QSignalSpy published(&preferences, &PlaybackSpeedPreferences::valuesChanged);
    // The speed 2.0 normalizes to 1.0, so this call removes c. The map is then stored empty and
    // the entry itself stays, which also clears a, b and d from the file.
    preferences.setSpeed(2.0, "c");
    EXPECT_TRUE(preferences.values()->empty());
    EXPECT_EQ(s.suite.persistentDomain().value("playbackSpeeds"), QVariant(QVariantMap{})); // bad entries dropped too

    preferences.setSpeed(0.5, "x");
    EXPECT_EQ(preferences.speed("x"), 0.5);
    // The count is taken after the first call, so the test doesn't depend on how many signals came
    // earlier. Setting the same speed again must add none.
    const int count = published.count();
    preferences.setSpeed(0.5, "x");
    EXPECT_EQ(published.count(), count);

    preferences.setSpeed(std::nan(""), "x");
    EXPECT_EQ(preferences.speed("x"), 1.0);
}

TEST(PlaybackSpeedPreferences, FollowsOtherWritersOnlyWhenTheCleanedMapChanges)
{
    Suite s;
    PlaybackSpeedPreferences preferences(s.suite);
    // This second object on the same directory acts as another writer. Its changes reach the
    // preferences only while events are processed, hence the waits below.
    platform::UserDefaults other("suite", s.dir.path());
    QSignalSpy published(&preferences, &PlaybackSpeedPreferences::valuesChanged);
    QCoreApplication::processEvents();
    EXPECT_EQ(published.count(), 0); // nothing at subscription

    other.setValue("playbackSpeeds", QVariantMap{{"a", 0.75}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() == 1; }));
    EXPECT_EQ(preferences.speed("a"), 0.75);

    // The stored map changes but the cleaned one doesn't: b at 1.0 is dropped, which leaves a at
    // 0.75 as before. The signal count must therefore stay at 1.
    other.setValue("playbackSpeeds", QVariantMap{{"a", 0.75}, {"b", 1.0}});
    other.setValue("marker", true);
    // The marker's notice comes after the speeds' one, so once it is seen the speeds were handled.
    QSignalSpy markers(&s.suite, &platform::UserDefaults::valueChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return markers.count() >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(published.count(), 1);
}

TEST(PlayerArrangement, EqualityUniqueScreensAndFlattening)
{
    const QUuid u1 = QUuid::createUuid();
    const QUuid u2 = QUuid::createUuid();
    // Screens a and b share an identifier and c has none. Only the first screen of each identifier
    // is kept and screens without one are left out, so the result is a and d in their given order.
    const auto a = FakeScreenProvider::makeScreen("A", u1);
    const auto b = FakeScreenProvider::makeScreen("B", u1);
    const auto c = FakeScreenProvider::makeScreen("C", std::nullopt);
    const auto d = FakeScreenProvider::makeScreen("D", u2);
    EXPECT_EQ(MirroredPlayerItem::uniqueScreens({a, b, c, d}), (QList<platform::ScreenRef>{a, d}));
    EXPECT_TRUE(MirroredPlayerItem::uniqueScreens({}).isEmpty());

    PlayerItemState state{PlaylistItem{"x", "X", QUrl("file:///x.mov"), QUrl("file:///x.png"), LumaveilType::video, "1", {}, {}}};
    const MirroredPlayerItem m1(state, {a, d});
    const MirroredPlayerItem m2(state, {a, d});
    // Each mirrored item gets its own id, yet equality ignores it and compares state and screens.
    EXPECT_NE(m1.id(), m2.id());
    EXPECT_TRUE(m1 == m2);

    const auto mirrored = PlayerArrangement::mirrored(m1);
    const auto items = mirrored.items();
    ASSERT_EQ(items.size(), 2);
    // Flattening makes one item per screen and uses the screen's own identifier as the item id.
    // That keeps the ids the same from call to call, as the repeated items() call below shows.
    EXPECT_EQ(items[0].id(), u1);
    EXPECT_EQ(items[1].id(), u2);
    EXPECT_EQ(items[1].state, state);
    EXPECT_EQ(mirrored.items()[0].id(), items[0].id());
    // Arrangements of different kinds are unequal even when they flatten to the same items.
    EXPECT_FALSE(mirrored == PlayerArrangement::individual(items));
    EXPECT_TRUE(PlayerArrangement() == PlayerArrangement::individual({}));

    EXPECT_FALSE(PlayerItem(c, {}) == PlayerItem(c, {})); // random ids
    EXPECT_FALSE(PlayerItem(u1, a, state) == PlayerItem(u2, a, state));
    EXPECT_FALSE(PlayerItemState{} == state);
}
