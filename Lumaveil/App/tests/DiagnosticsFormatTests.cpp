// The diagnostics report's own JSON reading and writing against nlohmann's, which they stand in for:
// the same texts accepted, the same fields seen, the same bytes written.
#include "Lumaveil/App/Diagnostics/AerialManifestScan.h"
#include "Lumaveil/App/Diagnostics/WallpaperDiagnosticsCollector.h"
#include "Lumaveil/App/Diagnostics/XMLPropertyList.h"
#include "Platform/Defaults/PropertyList.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <plist/plist.h>

#include <cmath>
#include <random>

using namespace lumaveil;
using Collector = WallpaperDiagnosticsCollector;
using JSON = Collector::JSON;

namespace {

// Matches the category id used in sampleManifest, and is passed to the scanner as well, so both
// sides decide isProduct by the same text.
const std::string product = "P-1";

// What the manifest sections read, taken from nlohmann's document.
std::optional<AerialManifestScan> fromDocument(const std::string& text)
{
    JSON document;
    try {
        // nlohmann's verdict is the reference: a parse exception becomes an empty optional, which
        // difference() keeps apart from an accepted text with nothing in it.
        document = JSON::parse(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    AerialManifestScan result;
    // A valid text with another root, such as [1, 2], is accepted with this flag false and both
    // lists empty.
    result.rootIsObject = document.is_object();
    if (!result.rootIsObject)
        return result;
    // A missing member and one of the wrong type both read as absent: "shotID": 12 gives no value
    // instead of an error.
    const auto field = [](const JSON& object, const char* key) -> std::optional<std::string> {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    // One element that is not an object empties the whole list, so [{"id": "P-1"}, 3] yields
    // nothing, not one category. The pointers lead into document, which outlives their use.
    const auto objects = [&](const char* key) {
        std::vector<const JSON*> list;
        const auto it = document.find(key);
        if (it == document.end() || !it->is_array())
            return list;
        for (const JSON& element : *it) {
            if (!element.is_object())
                return std::vector<const JSON*>();
            list.push_back(&element);
        }
        return list;
    };
    for (const JSON* object : objects("assets")) {
        AerialManifestScan::Asset asset{field(*object, "id"), field(*object, "localizedNameKey"), field(*object, "previewImage"),
            field(*object, "shotID"), field(*object, "url-4K-SDR-240FPS"), false};
        // The asset is a product when its categories are a list of nothing but texts and product
        // is among them. ["P-1", "other"] passes; ["P-1", 7] fails on the number, the bare text
        // "P-1" fails because it is not a list, and an empty list fails because nothing was found.
        if (const auto categories = object->find("categories"); categories != object->end() && categories->is_array()) {
            bool allTexts = true;
            bool found = false;
            for (const JSON& category : *categories) {
                allTexts = allTexts && category.is_string();
                // The type test must come before get, which throws for a value that is not a
                // string.
                found = found || (category.is_string() && category.get<std::string>() == product);
            }
            asset.isProduct = allTexts && found;
        }
        result.assets.push_back(asset);
    }
    for (const JSON* object : objects("categories"))
        result.categories.push_back({field(*object, "id"), field(*object, "representativeAssetID")});
    return result;
}

// Empty when both agree, else what differs.
std::string difference(const std::optional<AerialManifestScan>& expected, const std::optional<AerialManifestScan>& actual)
{
    // Acceptance is compared before anything is dereferenced. After the next test both optionals
    // are known to hold a value.
    if (expected.has_value() != actual.has_value())
        return expected ? "rejected a text nlohmann accepts" : "accepted a text nlohmann rejects";
    if (!expected)
        return {};
    // Equal sizes are established here, so the loops below can index both lists with one counter.
    if (expected->rootIsObject != actual->rootIsObject || expected->assets.size() != actual->assets.size()
        || expected->categories.size() != actual->categories.size())
        return "different shape";
    for (size_t i = 0; i < expected->assets.size(); ++i) {
        const auto& a = expected->assets[i];
        const auto& b = actual->assets[i];
        if (a.id != b.id || a.localizedNameKey != b.localizedNameKey || a.previewImage != b.previewImage || a.shotID != b.shotID
            || a.videoURL != b.videoURL || a.isProduct != b.isProduct)
            return "asset " + std::to_string(i) + " differs";
    }
    for (size_t i = 0; i < expected->categories.size(); ++i) {
        if (expected->categories[i].id != actual->categories[i].id
            || expected->categories[i].representativeAssetID != actual->categories[i].representativeAssetID)
            return "category " + std::to_string(i) + " differs";
    }
    return {};
}

std::string scanDifference(const std::string& text)
{
    // The conversion takes the string's full length, so a text with a zero byte inside reaches the
    // scanner whole.
    return difference(fromDocument(text), AerialManifestScan::scan(QByteArray::fromStdString(text), product));
}

const std::string sampleManifest = R"({"version": 2, "assets": [
  {"id": "A-1", "categories": ["P-1", "other"], "localizedNameKey": "Caf\u00e9 \"north\"", "shotID": "S1",
   "url-4K-SDR-240FPS": "file:///media/a.mov", "previewImage": "https://x.example/p.jpg",
   "pointsOfInterest": {"0": "KEY", "120": ["nested", {"deep": [1, -2.5e3, true, false, null]}]}},
  {"id": "A-2", "categories": ["P-1", 7], "shotID": 12, "id": "A-2b"},
  {"id": "\ud83c\udf04 dawn", "categories": "P-1", "url-4K-SDR-240FPS": "https://x.example/v.mov"}
 ],
 "categories": [{"id": "P-1", "representativeAssetID": "A-1"}, {"id": "other"}],
 "extra": [[], {}, "", 0, -0, 1.0E+2, 12345678901234567890123]})";

} // namespace

TEST(DiagnosticsFormatTests, ManifestScanReadsWhatTheDocumentHolds)
{
    // The loop asserts agreement, not a particular verdict, so a text's place in the list is only
    // a guide for the reader. Neighbouring cases mark the borders: 1e-400 is too small and still a
    // number, while 1e400 is too large and refused. The two entries built with a length, 18 and 8
    // bytes, need it because a plain literal would end at its zero byte.
    const std::string cases[] = {
        sampleManifest,
        // Structure: not an object, lists that are not lists of objects, repeated members.
        "[1, 2]",
        "\"text\"",
        " 42 ",
        R"({"assets": {"id": "A"}, "categories": [{"id": "P-1"}, 3]})",
        R"({"assets": [{"id": "A"}], "assets": [{"id": "B", "categories": ["P-1"]}]})",
        R"({"assets": [{"id": "A"}], "assets": 5})",
        R"({"assets": [{"id": "A", "categories": ["P-1"], "categories": []}]})",
        R"({"a\u0073sets": [{"i\u0064": "escaped keys", "id\u0000": "not id"}]})",
        "\xEF\xBB\xBF{\"assets\": []}",
        R"({"assets": [{"id": "\u0000\b\f\n\r\t\/\\"}]})",
        "{\"assets\": [{\"id\": \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8C\x84\"}]}",
        R"({"n": [1e308, 1e-400, -0.0, 0e0, 123456789012345678901234567890]})",
        // Texts nlohmann rejects.
        "",
        "   ",
        "{",
        R"({"assets": [}]})",
        R"({"assets": [1,]})",
        R"({"a": 1,})",
        R"({"a" 1})",
        R"({'a': 1})",
        R"({"a": 01})",
        R"({"a": 1.})",
        R"({"a": .5})",
        R"({"a": -})",
        R"({"a": 1e})",
        R"({"a": +1})",
        R"({"a": 1e400})",
        R"({"a": -1e400})",
        R"({"a": tru})",
        R"({"a": nul})",
        R"({"a": "\x"})",
        R"({"a": "\u12"})",
        R"({"a": "\ud800"})",
        R"({"a": "\ud800\u0041"})",
        R"({"a": "\udc00"})",
        "{\"a\": \"tab\there\"}",
        "{\"a\": \"\xC0\xAF\"}",
        "{\"a\": \"\xED\xA0\x80\"}",
        "{\"a\": \"\xF4\x90\x80\x80\"}",
        "{\"a\": \"\xE2\x82\"}",
        "{\"a\": \"\xFF\"}",
        "\xEF\xBB{}",
        "{} {}",
        "{}x",
        std::string("{\"a\": 1} \0 ignored", 18),
        std::string("{\"a\": \0}", 8),
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(scanDifference(text), "") << text;
    // A deep document: no recursion limit on either side.
    EXPECT_EQ(scanDifference("{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}"), "");
}

TEST(DiagnosticsFormatTests, ManifestScanAgreesOnDamagedTexts)
{
    // Mutations of a valid manifest: each damaged text is accepted or rejected as nlohmann does,
    // and read the same when accepted.
    std::mt19937 random(20261227);
    // The length of 34 includes the final zero byte, which the constructor would otherwise drop.
    // The other characters are JSON syntax, digits, letters from numbers and keywords, a control
    // character and lead or continuation bytes of UTF-8, so that damage tends to hit the grammar
    // and the decoding.
    const std::string alphabet("{}[]\",:\\ 0123456789.eE+-tfnu\x01\xC3\xA9\xED\xF0\0", 34);
    // The seed is fixed and the generator's raw output is reduced with a remainder, not a library
    // distribution, so each run tries the same 4000 texts and a failure can be repeated.
    for (int round = 0; round < 4000; ++round) {
        std::string text = sampleManifest;
        // One to three edits per text.
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // The text cannot become empty here: three edits remove at most 12 bytes from a
            // manifest of several hundred, so the remainder is always defined and at is a valid
            // index.
            const size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0: text[at] = c; break;
            case 1: text.insert(text.begin() + long(at), c); break;
            // Removes one to four bytes; near the end, erase stops at the last byte.
            default: text.erase(at, 1 + random() % 4); break;
            }
        }
        // ASSERT ends the test at the first disagreement and prints the damaged text that caused
        // it.
        ASSERT_EQ(scanDifference(text), "") << text;
    }
}

TEST(DiagnosticsFormatTests, WrittenJSONIsNlohmannsPrettyText)
{
    // The values are those where a hand-made writer could drift from dump(): control characters,
    // bytes that are not valid UTF-8, keys that need escapes, empty containers, 64-bit limits, 1.0
    // against 1, and NaN, which nlohmann writes as null.
    JSON document{
        {"plain", "https://example.com/a/b.mov"},
        {"escapes", "quote \" backslash \\ slash / newline \n tab \t bell \x07 unit \x1f delete \x7f"},
        {"unicode", "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xF0\x9F\x8C\x84"},
        {"damaged", "bad \xFF byte, cut \xE2\x82 sequence"},
        {"key \"with\" escapes\n", 1},
        {"caf\xC3\xA9", true},
        {"empty", {{"object", JSON::object()}, {"array", JSON::array()}, {"text", ""}}},
        {"numbers", {0, -1, 42, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(), 0.1, -2.5e300, 1.0}},
        {"nested", JSON::array({JSON::array({JSON::array()}), JSON{{"a", nullptr}, {"b", false}}, JSON::array({1, "x"})})},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"roots", JSON::array({{{"label", "first"}, {"list", {1, 2}}}, JSON::object(), {{"label", "third \"quoted\""}}})},
    };
    QTemporaryDir dir;
    // Scalars are tried as roots too. The five values share one path, so this also shows that
    // writing over an existing file leaves nothing of the longer text before it.
    for (const JSON& value : {document, JSON::object(), JSON::array(), JSON("top-level text"), JSON(7)}) {
        const QString path = dir.path() + "/out.json";
        Collector::writeJSON(value, path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Two-space indentation, no ASCII-only escaping, and damaged bytes replaced by U+FFFD.
        // With the default error handler dump() would throw on the "damaged" entry.
        EXPECT_EQ(file.readAll().toStdString(), value.dump(2, ' ', false, JSON::error_handler_t::replace));
    }
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.json"});
    // The writer does not create folders: a missing parent is reported as an error.
    EXPECT_THROW(Collector::writeJSON(document, dir.path() + "/missing/out.json"), WallpaperDiagnosticsError);
}

namespace {

// libplist's own XML of a value, through its nodes.
plist_t plistNode(const QVariant& value)
{
    // Builds the tree recursively. A node put into a dictionary or array belongs to that parent,
    // so the caller frees just the root it gets back.
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), plistNode(it.value()));
        return dict;
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant& element : value.toList())
            plist_array_append_item(array, plistNode(element));
        return array;
    }
    // Passed as a C string, so it ends at the first zero byte: "before\0after" becomes "before",
    // and xmlPropertyList has to cut it in the same place.
    case QMetaType::QString: return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool: return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Double: return plist_new_real(value.toDouble());
    // Data goes with its length, so zero bytes inside it survive.
    case QMetaType::QByteArray: return plist_new_data(value.toByteArray().constData(), uint64_t(value.toByteArray().size()));
    case QMetaType::QDateTime: {
        const qint64 ms = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).msecsTo(value.toDateTime());
        // Rounds down, also before 2001, so the microseconds passed along are never negative. Half
        // a second before the epoch is ms = -500: seconds is -((500 + 999) / 1000) = -1, and the
        // rest is (-500 + 1000) * 1000 = 500000.
        const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return plist_new_date(int32_t(seconds), int32_t((ms - seconds * 1000) * 1000));
    }
    // Integers, and any type not named above, arrive as unsigned 64-bit values: -5 is handed over
    // as 2^64 - 5, and the expected text is whatever libplist makes of that.
    default: return plist_new_uint(uint64_t(value.toLongLong()));
    }
}

QByteArray libplistXML(const QVariant& value)
{
    plist_t root = plistNode(value);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // Copies the text, because libplist's buffer and the node tree are both released before
    // returning.
    QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    plist_free(root);
    return bytes;
}

} // namespace

TEST(DiagnosticsFormatTests, XMLPropertyListIsLibplistsText)
{
    QByteArray bytes;
    // Since 7 and 256 share no factor, the first 256 steps give every byte value once, and the
    // last 44 start the sequence again.
    for (int i = 0; i < 300; ++i)
        bytes += char(i * 7);
    // Data at every depth (the base64 lines narrow down to depth 8), every value type.
    QVariant deep = QVariantList{bytes, bytes.left(51), QByteArray()};
    // Each round wraps the list so far and adds a piece of 0, 5, up to 50 bytes, so depth and data
    // length vary together, including lengths that need base64 padding.
    for (int depth = 0; depth < 11; ++depth)
        deep = QVariantList{deep, bytes.left(depth * 5)};
    // Together these entries reach each branch of plistNode. The middle date lies just before the
    // 2001 epoch and takes its negative path.
    const QVariantMap map{
        {"text", QStringLiteral("plain & <tagged> \"quoted\" 'single' caf\u00e9 \U0001F304 \t\r\n\x01")},
        {"cut", QString::fromUtf8("before\0after", 12)},
        {"a & <key>", true},
        {"false", false},
        {"integers", QVariantList{0, -5, qlonglong(1) << 40, std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::max()}},
        {"reals", QVariantList{0.1, 3.0, -2.5e-7, 1e300, 1e21, 0.0, -0.0, std::nan(""), double(INFINITY), -double(INFINITY), 123456789.0}},
        {"dates", QVariantList{QDateTime(QDate(2026, 12, 27), QTime(6, 33, 12, 999), Qt::UTC),
                      QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, 500), Qt::UTC), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)}},
        {"empty", QVariantMap{{"dict", QVariantMap()}, {"array", QVariantList()}, {"text", QString()}}},
        {"deep", deep},
    };
    // A document's root may be any value, so a text, raw data and an empty list are written alone
    // as well as the map.
    for (const QVariant& value : {QVariant(map), QVariant(QStringLiteral("top")), QVariant(bytes), QVariant(QVariantList())})
        EXPECT_EQ(xmlPropertyList(value).toStdString(), libplistXML(value).toStdString());
    // Past libplist's 32-bit seconds (early 2069) a date is still written as it is.
    EXPECT_TRUE(xmlPropertyList(QDateTime(QDate(2100, 3, 4), QTime(5, 6, 7), Qt::UTC)).contains("<date>2100-03-04T05:06:07Z</date>"));
}

TEST(DiagnosticsFormatTests, LargeConsistencyKeepsItsOrder)
{
    // Enough assets for the summaries to be made in parallel parts: every list stays in identifier order.
    QTemporaryDir dir;
    JSON assets = JSON::array();
    // Identifiers run downwards, from A-399 to A-000, so sorted output cannot simply be the input
    // order. Odd i gives a product, which makes the products the 200 even numbers. Three digits
    // with leading zeros make text order equal number order; without them A-10 would sort before
    // A-9.
    for (int i = 0; i < 400; ++i) {
        const std::string category = i % 2 ? Collector::productCategoryIdentifier.toStdString() : std::string("other");
        assets.push_back({{"id", QStringLiteral("A-%1").arg(399 - i, 3, 10, QLatin1Char('0')).toStdString()}, {"categories", {category}},
            {"url-4K-SDR-240FPS", i % 3 ? "https://x.example/v.mov" : QUrl::fromLocalFile(dir.path() + "/missing.mov").toString().toStdString()}});
    }
    const QString manifestPath = dir.path() + "/entries.json";
    QFile manifest(manifestPath);
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(QByteArray::fromStdString(JSON{{"assets", assets}}.dump()));
    // Closing flushes the buffered bytes; the summary opens the file by path while this object
    // still exists.
    manifest.close();
    QVariantList choices;
    // Selects the even numbers, exactly the ones that carry the product category.
    for (int i = 0; i < 400; i += 2)
        choices << QVariantMap{{"Provider", Collector::aerialProvider},
            {"Configuration", platform::PropertyList::toBinary(QVariantMap{{"assetID", QStringLiteral("A-%1").arg(i, 3, 10, QLatin1Char('0'))}})}};
    // An asset the manifest does not know, which must still be listed.
    choices << QVariantMap{
        {"Provider", Collector::aerialProvider}, {"Configuration", platform::PropertyList::toBinary(QVariantMap{{"assetID", "GONE"}})}};
    const QString indexPath = dir.path() + "/Index.plist";
    QFile index(indexPath);
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(platform::PropertyList::toBinary(
        QVariantMap{{"SystemDefault", QVariantMap{{"Desktop", QVariantMap{{"Content", QVariantMap{{"Choices", choices}}}}}}}}));
    index.close();

    const JSON consistency = Collector::consistencySummary(manifestPath, indexPath);
    // An ASSERT, because the lookups below need the members of a successful summary.
    ASSERT_EQ(consistency["status"], "success");
    const auto ids = [](const JSON& list) {
        std::vector<std::string> result;
        for (const JSON& element : list)
            result.push_back(element["id"].get<std::string>());
        return result;
    };
    const auto selected = ids(consistency["selectedAssets"]);
    // The 200 even identifiers and GONE, which sorts last because G follows A.
    ASSERT_EQ(selected.size(), 201u);
    EXPECT_TRUE(std::is_sorted(selected.begin(), selected.end()));
    EXPECT_EQ(selected.back(), "GONE");
    // Compares the whole object, so an entry absent from the manifest may carry no further
    // members.
    EXPECT_EQ(consistency["selectedAssets"].back(), (JSON{{"existsInManifest", false}, {"id", "GONE"}}));
    const auto products = ids(consistency["manifestLumaveilAssets"]);
    ASSERT_EQ(products.size(), 200u);
    EXPECT_TRUE(std::is_sorted(products.begin(), products.end()));
    for (const JSON& asset : consistency["manifestLumaveilAssets"]) {
        // Skips the "A-" and reads the digits as decimal, so "A-008" gives 8.
        const int number = std::stoi(asset["id"].get<std::string>().substr(2));
        EXPECT_EQ(asset["selected"], number % 2 == 0) << asset["id"];
        EXPECT_TRUE(asset["isLumaveilAsset"]);
    }
    const auto missing = consistency["manifestLumaveilAssetIDsWithMissingMedia"].get<std::vector<std::string>>();
    EXPECT_TRUE(std::is_sorted(missing.begin(), missing.end()));
    for (const std::string& id : missing)
        EXPECT_EQ((399 - std::stoi(id.substr(2))) % 3, 0) << id;
    // Products with a local path are the odd multiples of 3 below 400: 3, 9, up to 399, which is
    // (399 - 3) / 6 + 1 = 67.
    EXPECT_EQ(missing.size(), 67u);
}
