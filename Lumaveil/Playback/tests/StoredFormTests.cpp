/*
 * Fixes the stored forms of configurations, playlists and their parts as exact text, and checks
 * how tolerant each reader is. Expected texts are assembled from the same small builders as the
 * values, so a value and its form have to be changed together. Configurations are read field by
 * field with defaults, whereas playlists, items and modes read on their own fail with a specific
 * decoding error. The dictionary bridge cases then check that what can't be decoded or isn't
 * understood survives a write. The last cases exercise the labels, limits and stepping rules of
 * playback modes and queues.
 */
#include "Lumaveil/Playback/DictionaryBridge.h"
#include "Lumaveil/Playback/PlayerConfiguration.h"
#include "Lumaveil/Playback/Playlist.h"
#include "Lumaveil/Playback/PlaylistsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumaveil;
using tovrani::DecodingError;
using tovrani::JSON;

namespace {

// The first display id starts with 0 and the second with f, so display A comes before display B in
// the sorted keys and in the expected text. The request id is rich in letters, which makes a wrong
// letter case visible.
const QUuid displayA("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}");
const QUuid displayB("{f0e1d2c3-b4a5-4968-8776-655443322110}");
const QUuid playlistId("{11111111-2222-4333-8444-555555555555}");
const QUuid requestId("{abcdefab-cdef-4abc-8def-abcdefabcdef}");

// The title and both URLs derive from the id, so two items with one id are equal unless a checksum
// or duration is given. The JSON builder further down repeats the same pattern and must stay in
// step with it.
PlaylistItem item(const QString& id, std::optional<QString> checksum = {}, std::optional<double> duration = {})
{
    return PlaylistItem{id, "Title " + id, QUrl("file:///videos/" + id + ".mov"), QUrl("file:///thumbs/" + id + ".png"), LumaveilType::video, "1.2",
        std::move(checksum), duration};
}

// Gives the compact text, in which key order and number format count. Comparing parsed JSON
// instead would miss a change such as 30 turning into 30.0.
std::string dump(const JSON& json)
{
    return json.dump();
}

// Parses the text and decodes it strictly as the given type. A value that doesn't fit leaves as a
// DecodingError, which the callers either expect or let fail the test.
template <typename T>
T decode(const std::string& text)
{
    return tovrani::decodeValue<T>(JSON::parse(text));
}

// The request id is not in this text because an optional field without a value is left out and not
// written as null.
const char* defaultForm = R"({"version":8,"playbackState":"stopped","mode":{"mirrored":{}},"scalingMode":"fill","isLooping":true,)"
                          R"("mirrored":{"items":[],"index":0,"playbackMode":{"type":"loops","value":1},"isDisabled":false,"isShuffled":false},)"
                          R"("individual":{}})";

// Sets values away from their defaults so that a field dropped by either direction shows up.
// Display A has a filled queue with a timed mode, display B an empty but disabled one. Item a1
// carries both optional fields and a2 only its duration, which covers an item with one of them
// absent.
PlayerConfiguration richConfiguration()
{
    PlayerConfiguration c;
    c.playbackState = PlaybackState::playing;
    c.mode = DisplayMode::individual;
    c.scalingMode = ScalingMode::fit;
    c.isLooping = false;
    c.playbackRequestID = requestId;
    c.mirrored.items = {item("m")};
    PlayerQueue a;
    a.items = {item("a1", QStringLiteral("abc123"), 12.5), item("a2", std::nullopt, 30)};
    a.index = 1;
    a.sourcePlaylistId = playlistId;
    a.playbackMode = PlaybackMode::duration(300);
    a.isShuffled = true;
    PlayerQueue b;
    b.isDisabled = true;
    b.playbackMode = PlaybackMode::loops(3);
    c.individual = {{displayA, a}, {displayB, b}};
    return c;
}

// The extra text goes in just before the closing brace and must start with its own comma. It can
// add an optional field or repeat one already written: rows that append a second type rely on the
// later entry winning, so that the item reads as audio.
std::string itemForm(const std::string& id, const std::string& extra = "")
{
    return R"({"lumaveilId":")" + id + R"(","title":"Title )" + id + R"(","url":"file:///videos/)" + id + R"(.mov","thumbnailUrl":"file:///thumbs/)"
           + id + R"(.png","type":"video","appVersion":"1.2")" + extra + "}";
}

// Must match the rich configuration field for field and in this order. UUIDs are in upper case,
// and durations that are whole numbers appear without a fraction, as with 30 and 300 beside 12.5.
const std::string richForm =
    R"({"version":8,"playbackState":"playing","mode":{"individual":{}},"scalingMode":"fit","isLooping":false,)"
    R"("playbackRequestID":"ABCDEFAB-CDEF-4ABC-8DEF-ABCDEFABCDEF",)"
    R"("mirrored":{"items":[)"
    + itemForm("m")
    + R"(],"index":0,"playbackMode":{"type":"loops","value":1},"isDisabled":false,"isShuffled":false},)"
      R"("individual":{"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D":{"items":[)"
    + itemForm("a1", R"(,"checksum":"abc123","duration":12.5)") + "," + itemForm("a2", R"(,"duration":30)")
    + R"(],"index":1,"sourcePlaylistId":"11111111-2222-4333-8444-555555555555","playbackMode":{"type":"duration","value":300},)"
      R"("isDisabled":false,"isShuffled":true},)"
      R"("F0E1D2C3-B4A5-4968-8776-655443322110":{"items":[],"index":0,"playbackMode":{"type":"loops","value":3},)"
      R"("isDisabled":true,"isShuffled":false}}})";

} // namespace

TEST(StoredForms, DefaultAndRichConfigurationsEncodeToTheirExactFormsAndBack)
{
    // Encoding and decoding are checked separately against the fixed text. A round trip alone
    // would still pass if both directions changed in the same way, and stored files would then no
    // longer read. The empty object shows that an absent field takes its default.
    EXPECT_EQ(dump(tovrani::encodeValue(PlayerConfiguration())), defaultForm);
    EXPECT_EQ(decode<PlayerConfiguration>(defaultForm), PlayerConfiguration());
    EXPECT_EQ(decode<PlayerConfiguration>("{}"), PlayerConfiguration());

    EXPECT_EQ(dump(tovrani::encodeValue(richConfiguration())), richForm);
    EXPECT_EQ(decode<PlayerConfiguration>(richForm), richConfiguration());
}

TEST(StoredForms, DictionaryFormHoldsPlainValuesWithUpperCaseKeys)
{
    const auto stored = DictionaryBridge<PlayerConfiguration>::serialize(richConfiguration());
    ASSERT_TRUE(stored);
    const QVariantMap map = stored->toMap();
    // The variant types are checked because a number or flag stored as text could still read back
    // correctly while changing the file for other readers.
    EXPECT_EQ(map.value("version").typeId(), QMetaType::LongLong);
    EXPECT_EQ(map.value("isLooping").typeId(), QMetaType::Bool);
    EXPECT_EQ(map.value("individual").toMap().keys(), (QStringList{"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "F0E1D2C3-B4A5-4968-8776-655443322110"}));
    EXPECT_EQ(DictionaryBridge<PlayerConfiguration>::deserialize(*stored), richConfiguration());

    // Neither an array nor a non-dictionary reads as a configuration.
    EXPECT_FALSE(DictionaryBridge<PlayerConfiguration>::deserialize(QVariantList{1, 2}));
    // A text is refused as a whole, which differs from a dictionary with bad fields, where only
    // those fields fall back to their defaults.
    EXPECT_FALSE(DictionaryBridge<PlayerConfiguration>::deserialize(QStringLiteral("x")));
    // A property list holds a duration that is not a number, or endless, and it reads back as it was;
    // an item's length that is not finite has no stored form.
    for (const double seconds : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        // The NaN row depends on how modes are compared: NaN is unequal to itself as a plain
        // double, so the equality of PlaybackMode has to treat two such durations as the same.
        PlayerConfiguration endless;
        endless.mirrored.playbackMode = PlaybackMode::duration(seconds);
        const auto kept = DictionaryBridge<PlayerConfiguration>::serialize(endless);
        ASSERT_TRUE(kept);
        EXPECT_EQ(DictionaryBridge<PlayerConfiguration>::deserialize(*kept), endless);
    }
    // One item with an infinite length makes the whole configuration fail to serialize. The caller
    // gets no value at all, not a form with that item or field left out.
    PlayerConfiguration bad;
    bad.mirrored.items = {item("a")};
    bad.mirrored.items[0].duration = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(DictionaryBridge<PlayerConfiguration>::serialize(bad));
}

TEST(StoredForms, PlaylistEncodesDatesSince2001AndLeavesOutAbsentArtwork)
{
    // From the start of 2001 to the start of 2026 there are 9131 days, six of them leap days, and
    // 9131 times 86,400 seconds is 788,918,400. The time is given in UTC because a local time
    // would shift that number.
    const Playlist playlist(playlistId, "Calm", {item("a")}, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
    const std::string form =
        R"({"id":"11111111-2222-4333-8444-555555555555","name":"Calm","items":[)" + itemForm("a") + R"(],"createdAt":788918400,"isFavorite":false})";
    EXPECT_EQ(dump(tovrani::encodeValue(playlist)), form);
    EXPECT_EQ(decode<Playlist>(form), playlist);

    Playlist withArtwork = playlist;
    // A quarter of a second is exact in binary, so the comparison with 788918400.25 needs no
    // tolerance. It shows that milliseconds survive, where whole seconds would lose them on a
    // round trip.
    withArtwork.createdAt = withArtwork.createdAt.addMSecs(250);
    withArtwork.isFavorite = true;
    withArtwork.artworkURL = QUrl("file:///art/calm.png");
    const JSON json = tovrani::encodeValue(withArtwork);
    EXPECT_EQ(json["createdAt"].get<double>(), 788918400.25);
    EXPECT_EQ(json["artworkURL"], "file:///art/calm.png");
    EXPECT_EQ(tovrani::decodeValue<Playlist>(json), withArtwork);
}

// Lenient configuration reading: each row is a stored form and what must come out of it.
TEST(StoredForms, ConfigurationReadingIsLenientFieldByField)
{
    // This queue has only its items, which is the one field a queue can't do without. Everything
    // else in it takes its default.
    const std::string good = R"({"items":[)" + itemForm("g") + "]}";
    const std::string lower = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    struct Case {
        std::string form;
        std::function<void(const PlayerConfiguration&)> check;
    };
    // Fields fall back one by one, but a queue has a firmer rule: without a readable item list it
    // is replaced as a whole. So a queue holding only index 2 reads as a default queue with index
    // 0, and one item of an unknown type discards the list and the queue with it. Once the items
    // can be read, a bad index, mode or flag costs only itself.
    const std::vector<Case> cases = {
        {R"({"version":7,"playbackState":"playing"})",
            [](const auto& c) {
                // The stored version number is reported as it was read and isn't raised to the
                // current 8.
                EXPECT_EQ(c.version, 7);
                EXPECT_EQ(c.playbackState, PlaybackState::playing);
            }},
        {R"({"isLooping":"yes","playbackState":"Playing"})",
            [](const auto& c) {
                // A text is no flag, so looping keeps its default of true. State names are matched
                // exactly, and the capital letter in Playing is enough to fall back to stopped.
                EXPECT_TRUE(c.isLooping);
                EXPECT_EQ(c.playbackState, PlaybackState::stopped);
            }},
        {R"({"mode":{}})", [](const auto& c) { EXPECT_EQ(c.mode, DisplayMode::mirrored); }},
        {R"({"mode":"individual"})", [](const auto& c) { EXPECT_EQ(c.mode, DisplayMode::mirrored); }},
        {R"({"mode":{"individual":{},"other":1}})", [](const auto& c) { EXPECT_EQ(c.mode, DisplayMode::individual); }},
        {R"({"playbackRequestID":"not-a-uuid","version":null})",
            [](const auto& c) {
                // An identifier that doesn't parse counts as absent, and a null version counts as
                // not stored, which gives 8.
                EXPECT_FALSE(c.playbackRequestID);
                EXPECT_EQ(c.version, 8);
            }},
        {R"({"mirrored":{"index":2}})", [](const auto& c) { EXPECT_EQ(c.mirrored, PlayerQueue()); }},
        {R"({"mirrored":{"items":[]}})", [](const auto& c) { EXPECT_EQ(c.mirrored, PlayerQueue()); }},
        {R"({"mirrored":{"items":[)" + itemForm("x", R"(,"type":"audio")") + "]}}", [](const auto& c) { EXPECT_EQ(c.mirrored, PlayerQueue()); }},
        {R"({"mirrored":{"items":[],"index":"3","playbackMode":{"type":"loops"},"isDisabled":1,"sourcePlaylistId":7}})",
            [](const auto& c) { EXPECT_EQ(c.mirrored, PlayerQueue()); }},
        {R"({"mirrored":{"items":[],"index":-4,"playbackMode":{"type":"sometimes","value":"x"}}})",
            [](const auto& c) {
                // A negative index is a readable integer, so it is kept. Queues treat it as having
                // no current item.
                EXPECT_EQ(c.mirrored.index, -4);
                // An unknown kind of mode reads as one loop, and its value isn't looked at, so the
                // text x does no harm.
                EXPECT_EQ(c.mirrored.playbackMode, PlaybackMode::loops(1));
            }},
        // A lower-case key is read and a key that is no UUID is dropped with its queue.
        {R"({"individual":{")" + lower + R"(":)" + good + R"(,"DUMMY0":)" + good + "}}",
            [](const auto& c) {
                // The size is a fatal check because begin() is dereferenced next, which is
                // undefined on an empty map.
                ASSERT_EQ(c.individual.size(), 1u);
                EXPECT_EQ(c.individual.begin()->first, displayA);
            }},
        // One unreadable queue drops only its own display's entry.
        {R"({"individual":{")" + lower + R"(":)" + good + R"(,"F0E1D2C3-B4A5-4968-8776-655443322110":{"index":0}}})",
            [](const auto& c) {
                ASSERT_EQ(c.individual.size(), 1u);
                EXPECT_EQ(c.individual.at(displayA).items.size(), 1u);
            }},
        {R"({"individual":[1,2]})", [](const auto& c) { EXPECT_TRUE(c.individual.empty()); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.form);
        row.check(decode<PlayerConfiguration>(row.form));
    }
    // Leniency covers the fields and not the container: an array in place of the configuration
    // object is still an error.
    EXPECT_THROW(decode<PlayerConfiguration>("[]"), DecodingError);

    // Re-encoding writes the lower-case key in upper case.
    const auto c = decode<PlayerConfiguration>(R"({"individual":{")" + lower + R"(":)" + good + "}}");
    EXPECT_TRUE(tovrani::encodeValue(c)["individual"].contains("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
}

// Strict readers: a row either decodes or fails with the kind given.
TEST(StoredForms, StrictValuesFailWithTheirDecodingErrors)
{
    struct Case {
        std::string form;
        std::function<void(const std::string&)> run;
    };
    // Builds a row's check from a reader, the expected kind and, where given, the exact message.
    // Decoding without an error is recorded as a failure. Only DecodingError is caught, so an
    // exception of another type escapes and fails the whole test instead of passing as the
    // expected error. The captures are by value because the returned function outlives this call.
    const auto fails = [](auto decodeFn, DecodingError::Kind kind, const char* text = nullptr) {
        return [=](const std::string& form) {
            try {
                decodeFn(form);
                ADD_FAILURE() << "decoded";
            } catch (const DecodingError& error) {
                EXPECT_EQ(error.kind(), kind);
                if (text) {
                    EXPECT_EQ(error.debugDescription(), QString::fromUtf8(text));
                }
            }
        };
    };
    const auto mode = [](const std::string& f) { return decode<PlaybackMode>(f); };
    const auto display = [](const std::string& f) { return decode<DisplayMode>(f); };
    const auto state = [](const std::string& f) { return decode<PlaybackState>(f); };
    const auto playlist = [](const std::string& f) { return decode<Playlist>(f); };
    const auto playlistItem = [](const std::string& f) { return decode<PlaylistItem>(f); };
    // Left open without its closing brace so that each row can append one more field and close the
    // object itself. It already holds the required fields, so a failure must come from the added
    // one.
    const std::string playlistHead = R"({"id":"11111111-2222-4333-8444-555555555555","name":"n","items":[],"createdAt":0)";

    // The kinds follow a pattern. A required field that is absent gives keyNotFound, a value of
    // the wrong JSON type gives typeMismatch, and a value of the right type that can't be used
    // gives dataCorrupted, such as 1.5 loops or an empty artwork URL. A display mode needs exactly
    // one known key, so none and both fail with the same message.
    const std::vector<Case> cases = {
        {R"({"type":"loops"})", fails(mode, DecodingError::Kind::keyNotFound)},
        {R"({"value":2})", fails(mode, DecodingError::Kind::keyNotFound)},
        {R"({"type":"loops","value":1.5})", fails(mode, DecodingError::Kind::dataCorrupted)},
        {"{}", fails(display, DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.")},
        {R"({"individual":{},"mirrored":{}})", fails(display, DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.")},
        {R"({"mirrored":true})", fails(display, DecodingError::Kind::typeMismatch)},
        {R"("Playing")", fails(state, DecodingError::Kind::dataCorrupted)},
        {playlistHead + R"(,"isFavorite":"no"})", fails(playlist, DecodingError::Kind::typeMismatch)},
        {playlistHead + R"(,"artworkURL":""})", fails(playlist, DecodingError::Kind::dataCorrupted)},
        {R"({"name":"n","items":[],"createdAt":0})", fails(playlist, DecodingError::Kind::keyNotFound)},
        {itemForm("x", R"(,"checksum":5)"), fails(playlistItem, DecodingError::Kind::typeMismatch)},
        {itemForm("x", R"(,"type":"audio")"), fails(playlistItem, DecodingError::Kind::dataCorrupted)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.form);
        row.run(row.form);
    }

    EXPECT_EQ(decode<PlaybackMode>(R"({"type":"loops","value":3})"), PlaybackMode::loops(3));
    EXPECT_EQ(decode<PlaybackMode>(R"({"type":"duration","value":60})"), PlaybackMode::duration(60));
    // A mode of unknown type becomes one loop and needs no value, although a known type without
    // its value is an error.
    EXPECT_EQ(decode<PlaybackMode>(R"({"type":"forever"})"), PlaybackMode::loops(1));
    // Only known names count toward the single key of a display mode, so an additional unknown one
    // is ignored.
    EXPECT_EQ(decode<DisplayMode>(R"({"mirrored":{},"extra":{}})"), DisplayMode::mirrored);
    // Null is read like an absent field for optional entries. A value of the wrong type, by
    // contrast, is an error, as the rows above show.
    EXPECT_FALSE(decode<Playlist>(playlistHead + R"(,"isFavorite":null})").isFavorite);
    EXPECT_EQ(decode<PlaylistItem>(itemForm("x", R"(,"checksum":null)")).checksum, std::nullopt);
    EXPECT_EQ(dump(tovrani::encodeValue(item("x"))), itemForm("x"));
    EXPECT_FALSE(playbackStateFromRawValue("Stopped"));
}

TEST(StoredForms, UndecodablePlaylistsAreKeptAsStoredAndHideNoOthers)
{
    // The damaged playlist lacks its id and stands first in the stored list, so a reader that
    // stopped at the first error would also lose the good one.
    const std::string good = R"({"id":"11111111-2222-4333-8444-555555555555","name":"ok","items":[],"createdAt":1})";
    const std::string noId = R"({"name":"lost","items":[],"createdAt":2,"custom":[1]})";
    const auto stored = SuiteValues::fromJSON(JSON::parse(R"({"playlists":[)" + noId + "," + good + "]}"));

    const auto store = DictionaryBridge<PlaylistsStore>::deserialize(stored);
    ASSERT_TRUE(store);
    ASSERT_EQ(store->playlists.size(), 1u);
    EXPECT_EQ(store->playlists[0].name, "ok");

    // Written back, the damaged entry is still there, byte for byte.
    const auto rewritten = DictionaryBridge<PlaylistsStore>::serialize(*store);
    ASSERT_TRUE(rewritten);
    // The readable playlist is written first and the kept entry follows, so the damaged one is
    // found at place 1 although it was stored at place 0. Its unknown custom field must still be
    // there.
    const QVariantList list = rewritten->toMap().value("playlists").toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1], SuiteValues::fromJSON(JSON::parse(noId)));

    // When the list itself is no array there are no entries to keep one by one, so the whole value
    // is refused.
    EXPECT_FALSE(DictionaryBridge<PlaylistsStore>::deserialize(QVariantMap{{"playlists", 3}}));
}

// Unread entries of list elements follow their element: paired by `lumaveilId` or `id` (the n-th of an id
// with the n-th, a UUID in either case), elements without either by place in lists of one length, and an
// element of another id is another element, whatever its place.
TEST(StoredForms, UnreadEntriesOfListElementsFollowTheirElement)
{
    // Each row goes through the stages of one write: what was stored, what the reader made of it,
    // what is written now, and what should end up stored. An entry is unread if it is in the first
    // and not in the second. Thus x is carried over, while a checksum that was understood and is
    // no longer written disappears.
    struct Case {
        const char* name;
        const char* previous;
        const char* understood;
        const char* written;
        const char* expected;
    };
    // In the row with repeated ids, the two stored elements named a pair with the first two
    // written ones in order, and the third gets nothing. Without ids, pairing by place applies
    // only if the lists have the same length: one stored element against two written ones leaves x
    // behind.
    const Case cases[] = {
        {"reordered, by lumaveil id", R"([{"lumaveilId":"a","x":1},{"lumaveilId":"b","x":2}])", R"([{"lumaveilId":"a"},{"lumaveilId":"b"}])",
            R"([{"lumaveilId":"b"},{"lumaveilId":"c"},{"lumaveilId":"a"}])",
            R"([{"lumaveilId":"b","x":2},{"lumaveilId":"c"},{"lumaveilId":"a","x":1}])"},
        {"repeated ids, in order", R"([{"lumaveilId":"a","x":1},{"lumaveilId":"a","x":2}])", R"([{"lumaveilId":"a"},{"lumaveilId":"a"}])",
            R"([{"lumaveilId":"a"},{"lumaveilId":"a"},{"lumaveilId":"a"}])",
            R"([{"lumaveilId":"a","x":1},{"lumaveilId":"a","x":2},{"lumaveilId":"a"}])"},
        {"a playlist id read in lower case", R"([{"id":"abcdefab-cdef-4abc-8def-abcdefabcdef","x":1,"items":[{"lumaveilId":"i","y":2}]}])",
            R"([{"id":"ABCDEFAB-CDEF-4ABC-8DEF-ABCDEFABCDEF","items":[{"lumaveilId":"i"}]}])",
            R"([{"id":"ABCDEFAB-CDEF-4ABC-8DEF-ABCDEFABCDEF","items":[{"lumaveilId":"i"}]}])",
            R"([{"id":"ABCDEFAB-CDEF-4ABC-8DEF-ABCDEFABCDEF","x":1,"items":[{"lumaveilId":"i","y":2}]}])"},
        {"another id at the same place", R"([{"lumaveilId":"a","x":1}])", R"([{"lumaveilId":"a"}])", R"([{"lumaveilId":"b"}])",
            R"([{"lumaveilId":"b"}])"},
        {"no ids, one length: by place", R"([{"v":1,"x":1},{"v":2}])", R"([{"v":1},{"v":2}])", R"([{"v":3},{"v":4}])", R"([{"v":3,"x":1},{"v":4}])"},
        {"no ids, another length", R"([{"v":1,"x":1}])", R"([{"v":1}])", R"([{"v":3},{"v":4}])", R"([{"v":3},{"v":4}])"},
        {"what was read and is no longer written goes", R"([{"lumaveilId":"a","checksum":"c","x":1}])", R"([{"lumaveilId":"a","checksum":"c"}])",
            R"([{"lumaveilId":"a"}])", R"([{"lumaveilId":"a","x":1}])"},
    };
    for (const Case& c : cases) {
        const QVariant previous = SuiteValues::fromJSON(JSON::parse(c.previous));
        const QVariant written = SuiteValues::fromJSON(JSON::parse(c.written));
        const QVariant expected = SuiteValues::fromJSON(JSON::parse(c.expected));
        EXPECT_EQ(SuiteValues::keepingUnread(written, previous, SuiteValues::fromJSON(JSON::parse(c.understood))), expected) << c.name;
        // The second function must agree with the first: it reports extra entries exactly when
        // merging would change the written value. An entry whose element has no partner in the new
        // list doesn't count.
        EXPECT_EQ(SuiteValues::hasEntriesBeyond(previous, written), expected != written) << c.name;
    }
}

// The short label is optional because playing once has none. Only durations of 30 and 60 have a
// symbol with their number in it, while other durations, 3600 among them, use the timer.
TEST(PlaybackValues, LabelsShortLabelsAndSymbols)
{
    struct Case {
        PlaybackMode mode;
        const char* label;
        std::optional<QString> shortLabel;
        const char* symbol;
    };
    const Case cases[] = {
        {PlaybackMode::loops(1), "Once", std::nullopt, "arrow.trianglehead.clockwise"},
        {PlaybackMode::loops(2), "Twice", QStringLiteral("2×"), "repeat.1.circle"},
        {PlaybackMode::loops(3), "3×", QStringLiteral("3×"), "repeat"},
        {PlaybackMode::duration(30), "30 seconds", QStringLiteral("30s"), "30.arrow.trianglehead.clockwise"},
        {PlaybackMode::duration(60), "1 minute", QStringLiteral("1m"), "60.arrow.trianglehead.clockwise"},
        {PlaybackMode::duration(3600), "1 hour", QStringLiteral("1h"), "timer"},
        {PlaybackMode::duration(45), "0 minutes", QStringLiteral("45s"), "timer"},
        {PlaybackMode::duration(120), "2 minutes", QStringLiteral("2m"), "timer"},
        {PlaybackMode::duration(std::nan("")), "0 minutes", QStringLiteral("0s"), "timer"},
    };
    // Labels contain a multiplication sign outside ASCII, so the expected texts are converted from
    // UTF-8 explicitly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.mode.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(c.mode.shortLabel(), c.shortLabel);
        EXPECT_EQ(c.mode.symbol(), QString::fromUtf8(c.symbol));
    }
    EXPECT_EQ(dump(tovrani::encodeValue(PlaybackMode())), R"({"type":"loops","value":1})");
    EXPECT_EQ(dump(tovrani::encodeValue(PlaybackMode::duration(300))), R"({"type":"duration","value":300})");
    // A count and a duration with the same number are different modes, so equality has to compare
    // the kind as well.
    EXPECT_NE(PlaybackMode::loops(30), PlaybackMode::duration(30));
}

// The limits apply when a value is used. NaN needs its own row because every ordered comparison
// with it is false, so a simple less-than test against the minimum would let it through. The
// values 4 and 90 show that valid input passes unchanged.
TEST(PlaybackValues, BadLoopCountsAndDurationsAreUsedAsTheSmallestValidValue)
{
    EXPECT_EQ(PlaybackMode::loops(0).effectiveLoopCount(), 1);
    EXPECT_EQ(PlaybackMode::loops(-5).effectiveLoopCount(), 1);
    EXPECT_EQ(PlaybackMode::loops(4).effectiveLoopCount(), 4);
    EXPECT_EQ(PlaybackMode::duration(0).effectiveDurationSeconds(), PlaybackMode::minimumDurationSeconds);
    EXPECT_EQ(PlaybackMode::duration(-1).effectiveDurationSeconds(), PlaybackMode::minimumDurationSeconds);
    EXPECT_EQ(PlaybackMode::duration(std::nan("")).effectiveDurationSeconds(), PlaybackMode::minimumDurationSeconds);
    EXPECT_EQ(PlaybackMode::duration(90).effectiveDurationSeconds(), 90);
}

TEST(PlaybackValues, QueueStepsAndActivePlaylist)
{
    PlayerQueue queue;
    queue.items = {item("a"), item("b"), item("c")};
    // With three items the valid places are 0 to 2. The index 3 is the first one past the end and
    // -1 the first one before the start, and both must give no current item without reading
    // outside the list.
    queue.index = 3;
    EXPECT_FALSE(queue.currentItem());
    queue.index = -1;
    EXPECT_FALSE(queue.currentItem());

    // The flag decides what happens at the ends. With it, stepping forward from 2 wraps to 0 and
    // stepping back from 0 wraps to 2; without it the index stays where it is. The steps build on
    // each other, so their order matters.
    queue.index = 2;
    queue.advance(true);
    EXPECT_EQ(queue.index, 0);
    queue.previous(false);
    EXPECT_EQ(queue.index, 0);
    queue.previous(true);
    EXPECT_EQ(queue.index, 2);
    queue.advance(false);
    EXPECT_EQ(queue.index, 2);
    // An empty queue has no place to wrap to, and taking a remainder by its size would divide by
    // zero. Both steps must leave the index at 0.
    PlayerQueue empty;
    empty.advance(true);
    empty.previous(true);
    EXPECT_EQ(empty.index, 0);

    // In individual mode the playlist comes from display A's queue, the only one here with a
    // source. Switching to mirrored mode leaves that queue in place, yet its playlist no longer
    // counts.
    PlayerConfiguration c = richConfiguration();
    EXPECT_EQ(c.activePlaylistId(), playlistId);
    c.mode = DisplayMode::mirrored;
    EXPECT_FALSE(c.activePlaylistId()); // only the mirrored queue counts
}

// A queue that takes its playlist's longer list keeps playing the item it played, at its own place
// among items of the same id, not at the first of them.
TEST(PlaybackValues, ReplacedItemsKeepTheCurrentItemsPlace)
{
    const auto ids = [](const PlayerQueue& q) {
        QStringList out;
        for (const PlaylistItem& i : q.items)
            out << i.lumaveilId;
        return out;
    };
    // The list after the call must equal the new list in full; only the index is worked out from
    // the old one. When no current item exists or its id is gone, the number stays, even if it now
    // names another item or lies outside the list.
    struct Row {
        const char* name;
        QStringList before;
        std::int64_t index;
        QStringList after;
        std::int64_t expected;
    };
    const std::vector<Row> rows{
        {"appended to: the place stays", {"a", "b", "a", "b"}, 3, {"a", "b", "a", "b", "a"}, 3},
        {"the second of two equal ids stays the second", {"b", "a", "c", "a"}, 3, {"a", "b", "a", "c", "a"}, 2},
        {"fewer occurrences: the first one", {"a", "a", "a"}, 2, {"b", "a", "c", "d"}, 1},
        {"the id is gone: the index stays", {"a", "b"}, 1, {"a", "c", "d"}, 1},
        {"no current item: the index stays", {"a", "b"}, 7, {"a", "b", "c"}, 7},
        {"a negative index stays", {"a", "b"}, -1, {"b", "a", "c"}, -1},
    };
    for (const Row& row : rows) {
        PlayerQueue queue;
        for (const QString& id : row.before)
            queue.items.push_back(item(id));
        // The index is set before the items are replaced, because the method needs the old list
        // and the old index together to know which item was current.
        queue.index = row.index;
        std::vector<PlaylistItem> next;
        for (const QString& id : row.after)
            next.push_back(item(id));
        queue.replaceItemsKeepingCurrent(next);
        EXPECT_EQ(ids(queue), row.after) << row.name;
        EXPECT_EQ(queue.index, row.expected) << row.name;
    }
}
