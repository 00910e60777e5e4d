// The diagnostics report's own JSON reading and writing against nlohmann's, which they stand in for:
// the same texts accepted, the same fields seen, the same bytes written.
#include "Lumaveil/App/Diagnostics/AerialManifestScan.h"
#include "Lumaveil/App/Diagnostics/WallpaperDiagnosticsCollector.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

using namespace lumaveil;
using Collector = WallpaperDiagnosticsCollector;
using JSON = Collector::JSON;

namespace {

const std::string product = "P-1";

// What the manifest sections read, taken from nlohmann's document.
std::optional<AerialManifestScan> fromDocument(const std::string& text)
{
    JSON document;
    try {
        document = JSON::parse(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    AerialManifestScan result;
    result.rootIsObject = document.is_object();
    if (!result.rootIsObject)
        return result;
    const auto field = [](const JSON& object, const char* key) -> std::optional<std::string> {
        const auto it = object.find(key);
        if (it == object.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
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
        if (const auto categories = object->find("categories"); categories != object->end() && categories->is_array()) {
            bool allTexts = true;
            bool found = false;
            for (const JSON& category : *categories) {
                allTexts = allTexts && category.is_string();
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
    if (expected.has_value() != actual.has_value())
        return expected ? "rejected a text nlohmann accepts" : "accepted a text nlohmann rejects";
    if (!expected)
        return {};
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
    const std::string alphabet("{}[]\",:\\ 0123456789.eE+-tfnu\x01\xC3\xA9\xED\xF0\0", 34);
    for (int round = 0; round < 4000; ++round) {
        std::string text = sampleManifest;
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            const size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0: text[at] = c; break;
            case 1: text.insert(text.begin() + long(at), c); break;
            default: text.erase(at, 1 + random() % 4); break;
            }
        }
        ASSERT_EQ(scanDifference(text), "") << text;
    }
}

TEST(DiagnosticsFormatTests, WrittenJSONIsNlohmannsPrettyText)
{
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
    };
    QTemporaryDir dir;
    for (const JSON& value : {document, JSON::object(), JSON::array(), JSON("top-level text"), JSON(7)}) {
        const QString path = dir.path() + "/out.json";
        Collector::writeJSON(value, path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), value.dump(2, ' ', false, JSON::error_handler_t::replace));
    }
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.json"});
    EXPECT_THROW(Collector::writeJSON(document, dir.path() + "/missing/out.json"), WallpaperDiagnosticsError);
}
