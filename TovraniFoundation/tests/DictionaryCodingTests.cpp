/*
 * Checks how records become JSON trees and bytes and come back, including which failure is raised
 * and at which path. Sample records encode and decode themselves through keyed containers, and the
 * encoder and decoder under test add the strategies for dates, byte strings, keys and non-finite
 * numbers. Both sides must be given matching strategies, or a tree written by one is not readable
 * by the other. The dictionary tests cover a second form, in which byte strings are tagged inside
 * plain JSON so that free-form content survives a round trip.
 */
#include "TovraniFoundation/CodableDictionary.h"
#include "TovraniFoundation/DictionaryCoding.h"
#include "TovraniFoundation/JSONCoder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tovrani;

namespace sample {

struct Track {
    QString title;
    std::optional<int> rating;
    bool operator==(const Track&) const = default;
};

void to_json(JSON& json, const Track& value)
{
    KeyedEncodingContainer c(json);
    c.encode("title", value.title);
    // An empty rating leaves the key out instead of writing null; reading accepts both forms.
    c.encodeIfPresent("rating", value.rating);
}

void from_json(const JSON& json, Track& value)
{
    KeyedDecodingContainer c(json);
    value.title = c.decode<QString>("title");
    value.rating = c.decodeIfPresent<int>("rating");
}

struct Album {
    QString albumName;
    QDateTime releasedAt;
    QByteArray cover;
    double gain = 0;
    std::vector<Track> tracks;
    // Takes part in the coding calls and in equality, but its value is not stored: the key is
    // absent from the output and decoding gives an empty value.
    CodableIgnored<int> cachedCount;
    bool operator==(const Album&) const = default;
};

void to_json(JSON& json, const Album& value)
{
    KeyedEncodingContainer c(json);
    c.encode("albumName", value.albumName);
    c.encode("releasedAt", value.releasedAt);
    c.encode("cover", value.cover);
    c.encode("gain", value.gain);
    c.encode("tracks", value.tracks);
    c.encode("cachedCount", value.cachedCount);
}

void from_json(const JSON& json, Album& value)
{
    KeyedDecodingContainer c(json);
    value.albumName = c.decode<QString>("albumName");
    value.releasedAt = c.decode<QDateTime>("releasedAt");
    value.cover = c.decode<QByteArray>("cover");
    value.gain = c.decode<double>("gain");
    value.tracks = c.decode<std::vector<Track>>("tracks");
    value.cachedCount = c.decode<CodableIgnored<int>>("cachedCount");
}

// Embeds a free-form dictionary in a record, where it is coded as a single text and not as a
// nested object.
struct Holder {
    CodableDictionary extra;
};

void to_json(JSON& json, const Holder& value)
{
    KeyedEncodingContainer c(json);
    c.encode("extra", value.extra);
}

void from_json(const JSON& json, Holder& value)
{
    KeyedDecodingContainer c(json);
    value.extra = c.decode<CodableDictionary>("extra");
}

} // namespace sample

namespace {

JSON bytes(std::initializer_list<std::uint8_t> values)
{
    return JSON::binary(std::vector<std::uint8_t>(values));
}

// Each member covers one coding rule. The date is 90 seconds after the start of 2001 in UTC, the
// second track has no rating, and the cached 7 has to disappear on encoding.
sample::Album sampleAlbum()
{
    sample::Album album;
    album.albumName = QStringLiteral("Nacht");
    album.releasedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 1, 30), Qt::UTC);
    album.cover = QByteArray("\x01\x02", 2);
    album.gain = 0.5;
    album.tracks = {{QStringLiteral("One"), 3}, {QStringLiteral("Two"), std::nullopt}};
    album.cachedCount.wrappedValue = 7;
    return album;
}

} // namespace

TEST(DictionaryEncoderTest, EncodesRecordsWithDefaultSettingsAndKeepsKeyOrder)
{
    DictionaryEncoder encoder;
    const JSON dict = encoder.encode(sampleAlbum());
    // Comparing the dumped text also fixes the member order, which follows the encode calls. The
    // default date form counts seconds from the start of 2001, hence 90.0, and the bytes 1 and 2
    // are "AQI=" in Base64.
    EXPECT_EQ(dict.dump(), R"({"albumName":"Nacht","releasedAt":90.0,"cover":"AQI=","gain":0.5,)"
                           R"("tracks":[{"title":"One","rating":3},{"title":"Two"}]})");

    DictionaryDecoder decoder;
    auto back = decoder.decode<sample::Album>(dict);
    auto expected = sampleAlbum();
    // The ignored member does not survive the trip, so the expected album must lose its 7 before
    // the comparison.
    expected.cachedCount.wrappedValue.reset();
    EXPECT_EQ(back, expected);
}

TEST(DictionaryEncoderTest, SettingsForwardToTheOwnedEncoderAndApplyToTheNextEncode)
{
    DictionaryEncoder encoder;
    EXPECT_EQ(encoder.dateEncodingStrategy(), DateEncodingStrategy::deferredToDate);
    EXPECT_EQ(encoder.nonConformingFloatEncodingStrategy(), NonConformingFloatStrategy::throwError());
    encoder.setDateEncodingStrategy(DateEncodingStrategy::secondsSince1970);
    encoder.setDataEncodingStrategy(DataEncodingStrategy::deferredToData);
    encoder.setKeyEncodingStrategy(KeyEncodingStrategy::convertToSnakeCase);
    EXPECT_EQ(encoder.dateEncodingStrategy(), DateEncodingStrategy::secondsSince1970);
    // The setters on the wrapper must change the encoder it owns, so both report the same
    // strategy.
    EXPECT_EQ(encoder.encoder().dateEncodingStrategy(), DateEncodingStrategy::secondsSince1970);

    const JSON dict = encoder.encode(sampleAlbum());
    // 2001 began 978307200 seconds after 1970, plus the sample's 90. The key is looked up in its
    // converted snake-case form.
    EXPECT_EQ(dict["released_at"], 978307290.0);
    EXPECT_EQ(dict["cover"], JSON::parse("[1,2]"));
    EXPECT_TRUE(dict.contains("album_name"));

    DictionaryDecoder decoder;
    decoder.setDateDecodingStrategy(DateDecodingStrategy::secondsSince1970);
    decoder.setDataDecodingStrategy(DataDecodingStrategy::deferredToData);
    decoder.setKeyDecodingStrategy(KeyDecodingStrategy::convertFromSnakeCase);
    EXPECT_EQ(decoder.decode<sample::Album>(dict).releasedAt, sampleAlbum().releasedAt);
}

TEST(DictionaryEncoderTest, NonFiniteNumbersFailOrBecomeTheGivenTexts)
{
    auto album = sampleAlbum();
    album.gain = std::nan("");
    DictionaryEncoder encoder;
    try {
        (void)encoder.encode(album);
        FAIL() << "a NaN encoded";
    } catch (const EncodingError& error) {
        // The path names the member that failed, so an error deep in a record can be located.
        EXPECT_EQ(codingPathText(error.codingPath()), "gain");
    }
    encoder.setNonConformingFloatEncodingStrategy(NonConformingFloatStrategy::convertToString("+inf", "-inf", "nan"));
    EXPECT_EQ(encoder.encode(album)["gain"], "nan");

    DictionaryDecoder decoder;
    decoder.setNonConformingFloatDecodingStrategy(NonConformingFloatStrategy::convertToString("+inf", "-inf", "nan"));
    // NaN is unequal to itself, so comparing whole albums would fail even after a correct round
    // trip.
    EXPECT_TRUE(std::isnan(decoder.decode<sample::Album>(encoder.encode(album)).gain));
}

TEST(DictionaryEncoderTest, ValueThatIsNotAnObjectIsAnError)
{
    DictionaryEncoder encoder;
    // The result is a dictionary, so an array or a bare number is refused at the top level even
    // though both are valid JSON values.
    EXPECT_THROW((void)encoder.encode(std::vector<int>{1, 2}), EncodingError);
    EXPECT_THROW((void)encoder.encode(5), EncodingError);
}

TEST(DictionaryDecoderTest, StrictFailuresNameTheirKindAndPath)
{
    const JSON good = DictionaryEncoder().encode(sampleAlbum());
    struct Case {
        const char* name;
        // Spoils one spot of an otherwise good tree, so the error kind and path can only come from
        // that change.
        std::function<void(JSON&)> damage;
        DecodingError::Kind kind;
        const char* path;
    };
    // An erased key and a null value are different kinds. A wrong JSON type is a mismatch, whereas
    // a number that does not fit, such as 2.5 or 1e12 for an int, is corrupted data, and so is
    // Base64 without its padding. Paths count array elements from 0.
    const std::vector<Case> cases = {
        {"missing key", [](JSON& d) { d.erase("albumName"); }, DecodingError::Kind::keyNotFound, "albumName"},
        {"nested missing key", [](JSON& d) { d["tracks"][1].erase("title"); }, DecodingError::Kind::keyNotFound, "tracks[1].title"},
        {"null value", [](JSON& d) { d["gain"] = nullptr; }, DecodingError::Kind::valueNotFound, "gain"},
        {"wrong type", [](JSON& d) { d["tracks"][0]["rating"] = "three"; }, DecodingError::Kind::typeMismatch, "tracks[0].rating"},
        {"fraction for an integer", [](JSON& d) { d["tracks"][0]["rating"] = 2.5; }, DecodingError::Kind::dataCorrupted, "tracks[0].rating"},
        {"integer out of range", [](JSON& d) { d["tracks"][0]["rating"] = 1e12; }, DecodingError::Kind::dataCorrupted, "tracks[0].rating"},
        {"bad Base64", [](JSON& d) { d["cover"] = "AQI"; }, DecodingError::Kind::dataCorrupted, "cover"},
        {"not a record", [](JSON& d) { d["tracks"][0] = 1; }, DecodingError::Kind::typeMismatch, "tracks[0]"},
    };
    DictionaryDecoder decoder;
    for (const auto& c : cases) {
        // A fresh copy per row keeps one row's damage out of the next.
        JSON dict = good;
        c.damage(dict);
        try {
            (void)decoder.decode<sample::Album>(dict);
            // Records the failure and goes on to the remaining rows, unlike FAIL, which would
            // leave the test.
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
            EXPECT_EQ(codingPathText(error.codingPath()), c.path) << c.name;
        }
    }
    // An optional member may be absent or null; an integral floating-point number reads as an integer.
    JSON dict = good;
    dict["tracks"][0]["rating"] = nullptr;
    // The second track was written without a rating, so this assignment inserts the key.
    dict["tracks"][1]["rating"] = 4.0;
    const auto album = decoder.decode<sample::Album>(dict);
    EXPECT_EQ(album.tracks[0].rating, std::nullopt);
    EXPECT_EQ(album.tracks[1].rating, 4);
}

TEST(DictionaryDecoderTest, ValuesJSONCannotHoldAreWritingErrors)
{
    DictionaryDecoder decoder;
    JSON dict = DictionaryEncoder().encode(sampleAlbum());
    // A raw byte string can sit in the tree in memory but has no JSON text form, so the decoder
    // reports an EncodingError for its input and not a DecodingError. Infinity is treated alike.
    dict["cover"] = bytes({1});
    EXPECT_THROW((void)decoder.decode<sample::Album>(dict), EncodingError);
    dict["cover"] = std::numeric_limits<double>::infinity();
    EXPECT_THROW((void)decoder.decode<sample::Album>(dict), EncodingError);
}

TEST(CodableDictionaryTest, EmptyDictionaryCodesAsTheTwoBytesOfAnEmptyObject)
{
    EXPECT_EQ(CodableDictionary().codedBytes(), QByteArray("{}"));
    EXPECT_EQ(CodableDictionary::fromCodedBytes("{}").dict, JSON::object());
}

TEST(CodableDictionaryTest, ByteStringsAtAnyDepthAreTaggedAndComeBack)
{
    // One byte string sits at the top and one inside an array in an object in an array, so tagging
    // has to descend through both kinds of container.
    CodableDictionary value{
        {"blob", bytes({1, 2})}, {"list", JSON::array({JSON::object({{"inner", JSON::array({bytes({3}), 4})}})})}, {"plain", "text"}};
    const QByteArray coded = value.codedBytes();
    const JSON tagged = JSON::parse(coded.toStdString());
    EXPECT_EQ(tagged["blob"], JSON::parse(R"({"type":"data","base64":"AQI="})"));
    EXPECT_EQ(tagged["list"][0]["inner"][0], JSON::parse(R"({"type":"data","base64":"Aw=="})"));
    EXPECT_EQ(CodableDictionary::fromCodedBytes(coded), value);
}

TEST(CodableDictionaryTest, UntaggingFollowsTheTagExactly)
{
    struct Case {
        const char* name;
        const char* json;
        JSON expected;
    };
    // A member counts as tagged bytes only if "type" is exactly "data" and "base64" holds valid
    // text; "A*I=" does not, because * is outside the alphabet. Extra members of a real tag are
    // lost. An object that only resembles a tag stays as it is, but its own members are still
    // searched, so the nested "w" becomes bytes.
    const std::vector<Case> cases = {
        {"tag becomes bytes", R"({"v":{"type":"data","base64":"AQI="}})", JSON::object({{"v", bytes({1, 2})}})},
        {"third member is dropped", R"({"v":{"type":"data","base64":"AQI=","x":1}})", JSON::object({{"v", bytes({1, 2})}})},
        {"bad Base64 stays a dictionary", R"({"v":{"type":"data","base64":"A*I="}})", JSON::parse(R"({"v":{"type":"data","base64":"A*I="}})")},
        {"letter case of the type matters", R"({"v":{"type":"Data","base64":"AQI="}})", JSON::parse(R"({"v":{"type":"Data","base64":"AQI="}})")},
        {"no base64 member: members still untagged", R"({"v":{"type":"data","w":{"type":"data","base64":"AQI="}}})",
            JSON::object({{"v", JSON::object({{"type", "data"}, {"w", bytes({1, 2})}})}})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodableDictionary::fromCodedBytes(c.json).dict, c.expected) << c.name;
}

TEST(CodableDictionaryTest, CodedFormIsOneBase64TextInsideARecord)
{
    sample::Holder holder{CodableDictionary{{"blob", bytes({1, 2})}}};
    const QByteArray json = JSONEncoder().encode(holder);
    const JSON tree = JSON::parse(json.toStdString());
    // Stops the test here on failure, because reading a text from another JSON type below would
    // throw.
    ASSERT_TRUE(tree["extra"].is_string());
    // There are two layers of Base64: the outer one wraps the whole dictionary's JSON, and the
    // tagged blob inside still carries its own.
    const auto inner = QByteArray::fromBase64(QByteArray::fromStdString(tree["extra"].get<std::string>()));
    EXPECT_EQ(JSON::parse(inner.toStdString()), JSON::parse(R"({"blob":{"type":"data","base64":"AQI="}})"));
    EXPECT_EQ(JSONDecoder().decode<sample::Holder>(json).extra, holder.extra);
}

TEST(CodableDictionaryTest, CodedBytesThatAreNotAnObjectFail)
{
    // Both texts are valid JSON, so the failure concerns the shape of the top level. Text that
    // does not parse at all gives the same error type further down.
    for (const char* text : {"[1,2]", "5"}) {
        try {
            (void)CodableDictionary::fromCodedBytes(text);
            ADD_FAILURE() << text;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
            EXPECT_EQ(error.debugDescription(), "Expected top-level JSON object");
        }
    }
    EXPECT_THROW((void)CodableDictionary::fromCodedBytes("not json"), DecodingError);
    // Building a dictionary with NaN succeeds; the error appears only when it is turned into
    // bytes.
    CodableDictionary broken{{"x", std::nan("")}};
    EXPECT_THROW((void)broken.codedBytes(), EncodingError);
}

TEST(CodableDictionaryDeathTest, RepeatedKeyInALiteralStopsTheProgram)
{
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The statement runs in a child process, whose error output must contain the given
    // text.
    EXPECT_DEATH((CodableDictionary{{"a", 1}, {"a", 2}}), "occurs twice");
}

TEST(CodingKeysTest, SnakeCaseConversionsFollowWordBoundaries)
{
    // A run of capitals is one word that ends before the capital starting the next one: myURLKey
    // splits into my, URL and Key. At the end of the name the whole run is the word, as in isHDR.
    const std::vector<std::pair<const char*, const char*>> toSnake = {
        {"albumName", "album_name"}, {"myURLKey", "my_url_key"}, {"url", "url"}, {"isHDR", "is_hdr"}, {"", ""}};
    for (const auto& [in, out] : toSnake)
        EXPECT_EQ(convertToSnakeCase(in), out) << in;
    // Underscores at either end are kept and only those between words are removed. Each later word
    // gets one capital, so URL becomes Url, and a name such as myURLKey does not return to its
    // first spelling after both conversions.
    const std::vector<std::pair<const char*, const char*>> fromSnake = {
        {"album_name", "albumName"}, {"_private_key_", "_privateKey_"}, {"my_URL_key", "myUrlKey"}, {"single", "single"}, {"___", "___"}};
    for (const auto& [in, out] : fromSnake)
        EXPECT_EQ(convertFromSnakeCase(in), out) << in;
}

TEST(CodingValuesTest, QtValueTypesCodeInTheirStoredForms)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    // Written in upper case without braces, but lower case is accepted when reading.
    EXPECT_EQ(JSON(uuid), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(decodeValue<QUuid>(JSON("6f9619ff-8b86-d011-b42d-00c04fc964ff")), uuid);
    EXPECT_THROW((void)decodeValue<QUuid>(JSON("not-a-uuid")), DecodingError);
    // The space is percent-encoded in the stored text and must be a plain space again in the local
    // path.
    EXPECT_EQ(JSON(QUrl::fromLocalFile(QStringLiteral("/tmp/a b.mov"))), "file:///tmp/a%20b.mov");
    EXPECT_EQ(decodeValue<QUrl>(JSON("file:///tmp/a%20b.mov")).toLocalFile(), "/tmp/a b.mov");
    EXPECT_THROW((void)decodeValue<QUrl>(JSON("")), DecodingError);
    // A default-constructed QDateTime is invalid and has no stored form, so the conversion throws
    // instead of writing null.
    EXPECT_THROW((void)JSON(QDateTime()), EncodingError);
}
