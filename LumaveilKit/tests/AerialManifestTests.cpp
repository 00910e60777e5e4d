/*
 * Checks how an aerial manifest is read, summarised and rewritten, from the bytes that go in to
 * the bytes that come out. The typed model gets literal JSON, the manager gets a catalog file
 * placed in an AerialWorld, and the editor functions get byte arrays passed straight in. Outputs
 * are parsed again and compared as values, so spacing and key order do not count, while slash
 * escaping is looked for in the raw bytes. The manager returns the new manifest as data, so a test
 * that wants a second pass over a result writes it to the path itself.
 */
#include "AerialTestSupport.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialManifest.h"
#include "LumaveilKit/Aerial/ModernAerialManifestEditor.h"

#include <gtest/gtest.h>

namespace lumaveil {
namespace {

using Editor = ModernAerialManifestEditor;
using test::AerialWorld;
using PlainJSON = nlohmann::json;

// Assets that list this id among their categories are the ones the editor replaces; others count
// as the system's. It sits at namespace scope, so the lambdas below can use it without a capture.
const QString customID = QLatin1String(AerialConstants::customCategoryID);

// Parses into the sorted nlohmann type, so two objects compare equal whatever order their keys
// were written in, while arrays must match in order. Malformed bytes throw, which fails the
// calling test.
PlainJSON plain(const QByteArray& data)
{
    return PlainJSON::parse(data.constBegin(), data.constEnd());
}

// Turns the outcome of an action into one comparable text: the bare message of an AerialError,
// "other: " before the text of another standard exception, or "no error" when the action returns.
// A test can therefore tell a deliberate refusal from a failure further down, such as a parser
// error.
QString errorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AerialError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("no error");
}

// One decode and encode round trip shows three treatments at once: keys the model does not know
// are dropped, optional keys that were absent stay absent, and required category keys that were
// absent are written with defaults. The second half shows which asset keys have no default.
TEST(AerialManifestModel, DefaultsOptionalKeysAndValueKinds)
{
    const QByteArray input = R"({"localizationVersion":"1","initialAssetCount":2,"version":3,"unknownTop":1,
      "assets":[{"url-4K-SDR-240FPS":"file:///a.mov","localizedNameKey":"A","shotID":"S","showInTopLevel":true,
        "preferredOrder":0,"pointsOfInterest":{"0":"S_0"},"previewImage":"file:///a.png","accessibilityLabel":"A","id":"a",
        "includeInShuffle":false,"subcategories":[],"categories":["a7000000-0000-4000-8000-000000000001"],"unknownAsset":1,
        "variant":{"o":{"n":[1,2.5,true,"s",null]},"i":3,"d":2.5,"b":true,"s":"x","z":null}}],
      "categories":[{"id":"C","representativeAssetID":""},
                    {"id":"D","subcategories":[{"id":"S1","combineVariants":false},{"id":"S2"}]}]})";
    const auto manifest = AerialManifest::decode(input);
    EXPECT_FALSE(manifest.assets[0].isCustom()) << "the custom category test is case-sensitive";
    const auto written = plain(manifest.encode());
    EXPECT_FALSE(written.contains("unknownTop"));
    EXPECT_FALSE(written["assets"][0].contains("unknownAsset"));
    EXPECT_FALSE(written["assets"][0].contains("group"));
    // The variant holds an object, an array, an integer, a fraction, a boolean, a text and a null.
    // The JSON library does not treat true as equal to 1, so a boolean written back as a number
    // would fail here.
    EXPECT_EQ(written["assets"][0]["variant"], plain(input)["assets"][0]["variant"]);
    EXPECT_EQ(written["categories"][0], PlainJSON::parse(R"({"id":"C","preferredOrder":0,"previewImage":"","localizedNameKey":"",
        "localizedDescriptionKey":"","subcategories":[]})"));
    // This key has three states. S1 gave false and gets false back; S2 gave nothing and must not
    // gain a false, so the model has to keep "absent" apart from "false".
    EXPECT_EQ(written["categories"][1]["subcategories"][0]["combineVariants"], false);
    EXPECT_FALSE(written["categories"][1]["subcategories"][1].contains("combineVariants"));
    // A JSON parser reads an escaped slash and a plain one as the same text, so the comparisons
    // above cannot see the difference and the raw bytes have to be searched.
    EXPECT_FALSE(manifest.encode().contains("\\/"));

    // Each pass starts from a fresh copy of the input, so exactly one key is missing when the
    // decoder throws. The four keys cover a boolean, a text, an array and an object.
    for (const char* key : {"showInTopLevel", "id", "categories", "pointsOfInterest"}) {
        auto broken = plain(input);
        broken["assets"][0].erase(key);
        const std::string text = broken.dump();
        EXPECT_THROW(AerialManifest::decode(QByteArray::fromStdString(text)), AerialJSONError) << key;
    }
    // The text "0" in place of the number 0 is refused; the decoder does not convert between
    // kinds.
    auto wrongType = plain(input);
    wrongType["assets"][0]["preferredOrder"] = "0";
    EXPECT_THROW(AerialManifest::decode(QByteArray::fromStdString(wrongType.dump())), AerialJSONError);
}

TEST(AerialManifestModel, AManifestNestedTooDeeplyIsRefusedBeforeAnythingCopiesIt)
{
    // Deep enough that copying or comparing the value, one stack frame per level, would end the process.
    const QByteArray deep = QByteArray("[").repeated(200000) + QByteArray("]").repeated(200000);
    // The manifest is well formed and has the asset keys the model requires, and its brackets
    // balance, so depth is what is left to refuse. The nesting sits inside the variant, where the
    // model accepts values of any shape.
    const QByteArray manifest = R"({"localizationVersion":"1","initialAssetCount":1,"version":1,"categories":[],
      "assets":[{"url-4K-SDR-240FPS":"file:///a.mov","localizedNameKey":"A","shotID":"S","showInTopLevel":true,
        "preferredOrder":0,"pointsOfInterest":{},"previewImage":"file:///a.png","accessibilityLabel":"A","id":"a",
        "includeInShuffle":false,"subcategories":[],"categories":[],"variant":{"v":)"
                                + deep + "}}]}";
    EXPECT_THROW(AerialManifest::decode(manifest), AerialJSONError);
    // The summary takes raw bytes without going through AerialManifest::decode here, so it has to
    // refuse the same depth on its own account.
    EXPECT_THROW(Editor::summary(manifest, customID), AerialJSONError);
    // Brackets inside texts are not nesting.
    const QByteArray bracketsInText = R"({"localizationVersion":"1","initialAssetCount":0,"version":1,"assets":[],"categories":[],"note":")"
                                      + QByteArray("[").repeated(2000) + "\"}";
    // A depth check that counted brackets without noticing quotes would take these 2000 for open
    // arrays and refuse a flat manifest.
    EXPECT_NO_THROW(AerialManifest::decode(bracketsInText));
}

// Version and mode vary separately, because 27 is tested in both modes and some expectations need
// both values to be decided.
struct CompatibilityCase {
    QString version;
    AerialSystemMode mode;
};

// Pins the whole output for system version 26.0. The system asset goes in with variant and
// videoGravity and comes out without them, yet its unknown systemOnlyKey survives, as do the
// unknown keys of the category and of the top level.
TEST(AerialCompatibilityManifest, GoldenOutputKeepsSystemEntriesWhole)
{
    AerialWorld world(QStringLiteral("26.0"));
    auto manager = world.manager(AerialSystemMode::modern);
    const QString path = manager->paths().modernManifestPath;
    // The catalog has to be on disk before the next manager call, which reads the manifest it is
    // to extend from this path.
    test::writeFile(path, test::systemCatalog());
    const auto definition = world.lumaveil(QStringLiteral("lv1"), QStringLiteral("S"));
    const auto prepared = manager->prepareCompatibilityManifest({definition}, path);
    // The expected URLs are built from the manager's own staging paths, because the temporary root
    // differs at each run.
    const auto [video, thumbnail] = manager->paths().stagedMedia(QStringLiteral("lv1"), true);
    // The two-argument form of arg fills both markers in one pass, so a percent sign inside the
    // first path cannot be taken for a marker of the second. The thumbnail marker occurs several
    // times, as asset, category and subcategory all show the picture of lv1. Note that
    // initialAssetCount stays at 1 although two assets are now listed.
    const QString expected = QStringLiteral(R"({"localizationVersion":"1","initialAssetCount":1,"version":1,"systemTopLevel":"kept",
      "assets":[{"url-4K-SDR-240FPS":"https://example.invalid/a.mov","localizedNameKey":"Sea","shotID":"SEA","showInTopLevel":true,
         "preferredOrder":0,"pointsOfInterest":{},"previewImage":"https://example.invalid/a.jpg","accessibilityLabel":"Sea","id":"SYS-1",
         "includeInShuffle":true,"subcategories":["SUB-1"],"categories":["CAT-1"],"systemOnlyKey":{"kept":1}},
        {"url-4K-SDR-240FPS":"file://%1","localizedNameKey":"Title lv1","shotID":"CUSTOM_LV1","showInTopLevel":true,"preferredOrder":0,
         "pointsOfInterest":{"0":"CUSTOM_LV1_0"},"previewImage":"file://%2","accessibilityLabel":"Title lv1","id":"lv1",
         "includeInShuffle":true,"subcategories":["A7000000-0000-4000-8000-000000000002"],"categories":["A7000000-0000-4000-8000-000000000001"]}],
      "categories":[{"id":"CAT-1","preferredOrder":0,"localizedNameKey":"Landscapes","categoryOnlyKey":"kept",
         "subcategories":[{"id":"SUB-1","localizedNameKey":"Sea"}]},
        {"id":"A7000000-0000-4000-8000-000000000001","preferredOrder":0,"previewImage":"file://%2","localizedNameKey":"Lumaveil",
         "representativeAssetID":"lv1","localizedDescriptionKey":"Use Lumaveil app to change custom wallpapers",
         "subcategories":[{"previewImage":"file://%2","preferredOrder":0,"representativeAssetID":"lv1",
           "id":"A7000000-0000-4000-8000-000000000002","localizedNameKey":"Lumaveil",
           "localizedDescriptionKey":"Use Lumaveil app to change custom wallpapers"}]}]})")
                                 .arg(video, thumbnail);
    // Array order is part of this comparison: the system's asset and category come first and the
    // custom ones are appended after them.
    EXPECT_EQ(plain(prepared.data), plain(expected.toUtf8()));
    EXPECT_FALSE(prepared.data.contains("\\/"));
    // The starting catalog held no asset in the custom category, so there is no earlier entry to
    // report.
    EXPECT_TRUE(prepared.previousCustomAssets.empty());
}

// Runs one sequence of two lumaveils, then one, then none for each version and mode, feeding each
// result back in as the next input. This covers adding, replacing and removing the custom entries.
TEST(AerialCompatibilityManifest, VersionAndModeBranches)
{
    const CompatibilityCase cases[] = {
        {QStringLiteral("26.0"), AerialSystemMode::modern},
        {QStringLiteral("27.0.0"), AerialSystemMode::modern},
        {QStringLiteral("27.0.0"), AerialSystemMode::legacy},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.version.toStdString() + " " + aerialModeName(testCase.mode).toStdString());
        AerialWorld world(testCase.version);
        auto manager = world.manager(testCase.mode);
        // The two modes keep their manifest in different places, so the catalog must be written
        // where the chosen mode's manager looks.
        const QString path = testCase.mode == AerialSystemMode::modern ? manager->paths().modernManifestPath : manager->paths().legacyManifestPath;
        test::writeFile(path, test::systemCatalog());
        const auto first = manager->prepareCompatibilityManifest(
            {world.lumaveil(QStringLiteral("a"), QStringLiteral("S")), world.lumaveil(QStringLiteral("b"), QStringLiteral("T"))}, path);
        const auto json = plain(first.data);
        const bool newer = testCase.version.startsWith(QStringLiteral("27"));
        // Whether variant and videoGravity survive depends on the version alone: 27 keeps both in
        // either mode, 26 drops both.
        EXPECT_EQ(json["assets"][0].contains("variant"), newer);
        EXPECT_EQ(json["assets"][0].contains("videoGravity"), newer);
        EXPECT_EQ(json["assets"][0]["systemOnlyKey"]["kept"], 1);
        // Index 0 is the system's asset. The lumaveils follow in the order they were passed and
        // are numbered from 0 among themselves, so a gets 0 and b gets 1.
        EXPECT_EQ(json["assets"][1]["preferredOrder"], 0);
        EXPECT_EQ(json["assets"][2]["preferredOrder"], 1);
        // The custom category is placed at 1 only when version 27 and modern mode come together;
        // 27 in legacy mode still gives 0, like 26.
        EXPECT_EQ(json["categories"][1]["preferredOrder"], newer && testCase.mode == AerialSystemMode::modern ? 1 : 0);
        // The category borrows the picture of the first lumaveil, here a. The value is a URL, so
        // the space in the folder name appears as %20. The folder follows the version and the file
        // name follows the mode, which is why the two checks below use different conditions.
        const QString picture = QString::fromStdString(json["categories"][1]["previewImage"].get<std::string>());
        EXPECT_EQ(picture.contains(QStringLiteral("Application%20Support")), newer);
        EXPECT_TRUE(picture.endsWith(testCase.mode == AerialSystemMode::modern ? QStringLiteral("/a.png") : QStringLiteral("/asset-preview-a.jpg")));

        // Rewriting the result with one lumaveil updates the custom category in place and reports the old entries.
        test::writeFile(path, first.data);
        const auto second = manager->prepareCompatibilityManifest({world.lumaveil(QStringLiteral("b"), QStringLiteral("T"))}, path);
        const auto secondJSON = plain(second.data);
        // Both a and b are reported as earlier entries, although b is wanted again, so the list is
        // what the old manifest held and not just what was removed.
        ASSERT_EQ(second.previousCustomAssets.size(), 2u);
        EXPECT_EQ(secondJSON["assets"].size(), 2u);
        // Two categories means CAT-1 and one custom category; a second custom one appended beside
        // the first would make three.
        EXPECT_EQ(secondJSON["categories"].size(), 2u);
        EXPECT_EQ(secondJSON["categories"][1]["representativeAssetID"], "b");
        EXPECT_EQ(secondJSON["categories"][0]["categoryOnlyKey"], "kept");

        // An empty list removes the custom entries; with no system category left it is refused.
        test::writeFile(path, second.data);
        EXPECT_EQ(plain(manager->prepareCompatibilityManifest({}, path).data)["categories"].size(), 1u);
    }
}

// Takes the failures in turn: no system category left, duplicate ids, text that is not JSON, and a
// path that cannot be read as a file. One case in between must succeed, to show that a catalog
// without system assets is not mistaken for a damaged one.
TEST(AerialCompatibilityManifest, Refusals)
{
    AerialWorld world;
    auto manager = world.manager(AerialSystemMode::legacy);
    const QString path = manager->paths().legacyManifestPath;
    const auto a = world.lumaveil(QStringLiteral("a"), QStringLiteral("S"));
    // System assets without a category: the system's catalog, damaged, is not rewritten without them.
    PlainJSON damaged = PlainJSON::parse(test::systemCatalog().toStdString());
    damaged["categories"] = PlainJSON::array();
    test::writeFile(path, QByteArray::fromStdString(damaged.dump()));
    EXPECT_EQ(errorText([&] { manager->prepareCompatibilityManifest({a}, path); }),
        QStringLiteral("Manifest would have no system categories after update"));
    // A catalog with no system entry at all (the one Lumaveil starts) takes Lumaveil's category alone.
    test::writeFile(path, R"({"localizationVersion":"1","initialAssetCount":0,"version":1,"assets":[],"categories":[]})");
    EXPECT_NO_THROW(manager->prepareCompatibilityManifest({a}, path));
    test::writeFile(path, test::systemCatalog());
    // The same definition passed twice is refused as a whole; the manager does not quietly
    // collapse the repeated id a into one entry.
    EXPECT_EQ(errorText([&] {
        manager->prepareCompatibilityManifest({a, a}, path);
    }),
        QStringLiteral("Prepared manifest did not contain exactly the desired Lumaveil IDs"));
    // Malformed JSON surfaces as a standard exception and not as an AerialError. Only the prefix
    // is compared, since the rest of the text is the parser's wording.
    test::writeFile(path, "{not json");
    EXPECT_TRUE(errorText([&] { manager->prepareCompatibilityManifest({a}, path); }).startsWith(QStringLiteral("other:")));
    // A folder in place of the manifest makes reading fail whoever runs the test, which a file
    // without read permission would not do for root.
    QDir().mkpath(path + QStringLiteral(".folder"));
    EXPECT_THROW(manager->prepareCompatibilityManifest({a}, path + QStringLiteral(".folder")), AerialFileError);
}

TEST(ModernManifestEditor, SummaryAndGenerations)
{
    // The extra asset is given the id the first one already has, so two entries are counted while
    // the set of ids holds one.
    const auto summary = Editor::summary(test::systemCatalog(QStringLiteral("SYS-1")), customID);
    EXPECT_EQ(summary.assetCount, 2);
    EXPECT_EQ(summary.systemAssetIDs.size(), 1u) << "repeated ids collapse";
    EXPECT_EQ(errorText([] { Editor::summary(R"({"assets":[{"id":"x"}],"categories":[]})", customID); }),
        QStringLiteral("Asset entry is missing its structural id or categories fields"));
    EXPECT_EQ(errorText([] { Editor::summary(R"({"assets":[],"categories":[{}]})", customID); }),
        QStringLiteral("Category entry is missing its structural id field"));
    EXPECT_EQ(errorText([] { Editor::summary(R"([1])", customID); }), QStringLiteral("Root JSON value is not an object"));
    // The key is present but holds an object, and that is reported in the same words as a missing
    // array.
    EXPECT_EQ(errorText([] { Editor::summary(R"({"assets":{}})", customID); }), QStringLiteral("Missing or invalid assets array"));
    // The difference test reads an asset without categories as a system asset.
    EXPECT_FALSE(Editor::systemEntriesDiffer(R"({"assets":[{"id":"x"}],"categories":[]})", R"({"assets":[{"id":"x"}],"categories":[]})", customID));

    // Numbers are picked out of the file name and the word between them is skipped, which gives 1,
    // 2 and 3. The next line shows that a fourth number makes the name unrecognised instead of
    // being cut off.
    EXPECT_EQ(Editor::resourceGeneration(QStringLiteral("/a/resources-1-2-beta-3.tar")), (std::array<std::int64_t, 3>{1, 2, 3}));
    EXPECT_FALSE(Editor::resourceGeneration(QStringLiteral("/a/resources-1-2-3-4.tar")));
    // Compared as numbers, 2 comes before 10; as plain text the order would be the reverse.
    EXPECT_EQ(Editor::compareResourceGenerations(QStringLiteral("/resources-2-0-0.tar"), QStringLiteral("/resources-10-0-0.tar")), -1);
    // The folder takes no part: two paths with equal numbers compare as 0 wherever they lie.
    EXPECT_EQ(Editor::compareResourceGenerations(QStringLiteral("/resources-2-0-0.tar"), QStringLiteral("/x/resources-2-0-0.tar")), 0);
    // With one side missing there is no answer at all, which a caller must not read as "equal".
    EXPECT_FALSE(Editor::compareResourceGenerations(QStringLiteral("/resources-2-0-0.tar"), std::nullopt));

    // Imitates a program file with URLs among other bytes. The zero byte is added as a separate
    // character, because a zero inside the literal would end the text there. One URL appears three
    // times, bounded by the zero byte, by quotes and by a space.
    const QByteArray program =
        QByteArray("\x01junk https://h.example/a/resources-2-0-0.tar") + '\0'
        + " \"https://h.example/a/resources-2-0-0.tar\" https://h.example/a/resources-2-0-0.tar https://h.example/b/resources-3.zip";
    // Paths come back without scheme and host, the three occurrences fold into one entry of the
    // set, and the zip with a single number is not taken.
    EXPECT_EQ(Editor::resourcePaths(program), (std::set<QString>{QStringLiteral("/a/resources-2-0-0.tar")}));
}

// Tabulates which catalog becomes the base of an update, given the source the system advertises,
// the installed one, the one of the bundled extension and, where there is one, a download. Each
// row either names the chosen base or the text of the refusal.
TEST(ModernManifestEditor, CatalogBaseDecisionTable)
{
    const QString e = QStringLiteral("/x/resources-2-0-0.tar");
    const QString older = QStringLiteral("/x/resources-1-0-0.tar");
    const QString newer = QStringLiteral("/x/resources-3-0-0.tar");
    const QByteArray bundled = test::systemCatalog(QStringLiteral("SYS-2"));
    const QByteArray localSame = bundled;
    const QByteArray localMissing = test::systemCatalog();
    // EXTRA lists CAT-9 and so is not a custom entry. The row that uses it still keeps the local
    // catalog: entries it has beyond the bundled ones are no reason to replace it, whereas a
    // missing SYS-2 is.
    const QByteArray localExtra =
        test::systemCatalog(QStringLiteral("SYS-2")).replace("\"assets\":[", R"("assets":[{"id":"EXTRA","categories":["CAT-9"]},)");
    const QByteArray localOtherVersion = QByteArray(bundled).replace("\"version\":1", "\"version\":2");
    const QByteArray clean = test::systemCatalog();
    // This download contains SYS-1 twice, and the table expects it to be refused where the one
    // without the repeat is accepted.
    const QByteArray dirty = test::systemCatalog(QStringLiteral("SYS-1"));
    using Base = Editor::CatalogBase;
    const char* resourceWait = "The system's current aerial resource URL is unavailable; waiting for the system catalog to settle";
    const char* disagree = "The system's installed aerial extension and resource preference disagree; waiting for the system update to settle";
    const QString inProgress =
        QStringLiteral("The system's aerial catalog update is still in progress; refusing to label the bundled fallback as ") + e;
    const char* notClean = "Downloaded catalog must contain only the system's own entries";

    struct Row {
        const char* name;
        std::optional<QString> expected;
        std::optional<QString> installed;
        std::optional<QByteArray> local;
        std::optional<QString> bundledSource;
        std::optional<QByteArray> downloaded;
        std::optional<QString> downloadedSource;
        // Left empty, it means the decision has to throw, with the message in error.
        std::optional<Base> base;
        bool writesSource;
        QString error;
    };
    // Generation 2 is the advertised one. With installed and advertised equal, an extension of
    // generation 1 still yields the local catalog, but generation 3 is a disagreement. With
    // nothing installed and an old extension, only a download whose source is exactly the
    // advertised one may serve. A trailing newline in the installed value does not make it differ.
    const Row rows[] = {
        {"no advertised source", std::nullopt, e, localSame, e, {}, {}, {}, false, QString::fromUtf8(resourceWait)},
        {"all agree, local lacks a system asset", e, e, localMissing, e, {}, {}, Base::bundled, false, {}},
        {"all agree, local has only extra entries", e, e, localExtra, e, {}, {}, Base::local, false, {}},
        {"all agree, top-level value differs", e, e, localOtherVersion, e, {}, {}, Base::bundled, false, {}},
        {"installed with trailing newline", e, e + QStringLiteral("\n"), localSame, e, {}, {}, Base::local, false, {}},
        {"extension older than advertised", e, e, localSame, older, {}, {}, Base::local, false, {}},
        {"extension newer than advertised", e, e, localSame, newer, {}, {}, {}, false, QString::fromUtf8(disagree)},
        {"local unusable, extension agrees", e, e, QByteArray("{bad"), e, {}, {}, Base::bundled, false, {}},
        {"installed differs, extension agrees", e, older, localSame, e, {}, {}, Base::bundled, true, {}},
        {"stale extension, clean download", e, std::nullopt, std::nullopt, older, clean, e, Base::downloaded, true, {}},
        {"stale extension, dirty download", e, std::nullopt, std::nullopt, older, dirty, e, {}, false, QString::fromUtf8(notClean)},
        {"stale extension, no download", e, std::nullopt, std::nullopt, older, {}, {}, {}, false, inProgress},
        {"stale extension, download for another source", e, std::nullopt, std::nullopt, older, clean, newer, {}, false, inProgress},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            const auto decision = Editor::decideCatalogBase(
                row.local, bundled, row.installed, row.expected, row.bundledSource, customID, row.downloaded, row.downloadedSource);
            // Ends the test when a row that should refuse got a decision; the next line
            // dereferences the expected base, so it must not be reached without one.
            ASSERT_TRUE(row.base) << "decided " << Editor::baseName(decision.base).toStdString();
            EXPECT_EQ(decision.base, *row.base);
            EXPECT_EQ(decision.shouldWriteSource, row.writesSource);
            EXPECT_EQ(decision.expectedSource, e);
        } catch (const AerialError& error) {
            EXPECT_EQ(error.message(), row.error);
        }
    }
}

// Applies the editor twice, the second time to its own output, and checks that the first round's
// custom entries are gone while system entries, down to their unknown keys, came through both
// rounds.
TEST(ModernManifestEditor, UpdatedManifestReplacesCustomEntriesAndKeepsEverythingElse)
{
    AerialWorld world;
    auto manager = world.manager(AerialSystemMode::modern);
    const auto a = manager->modernCustomAsset(world.lumaveil(QStringLiteral("a"), QStringLiteral("S")), 0);
    const auto b = manager->modernCustomAsset(world.lumaveil(QStringLiteral("b"), QStringLiteral("S")), 1);
    AerialCategory category;
    // Only the id is set here. The editor needs it to match the category it wrote in the first
    // round, so that the second round replaces it.
    category.id = customID;
    const QByteArray once = Editor::updatedManifest(test::systemCatalog(), {a, b}, category, customID);
    const QByteArray twice = Editor::updatedManifest(once, {b}, category, customID);
    const auto json = plain(twice);
    EXPECT_EQ(json["systemTopLevel"], "kept");
    ASSERT_EQ(json["assets"].size(), 2u);
    EXPECT_EQ(json["assets"][0]["systemOnlyKey"]["kept"], 1);
    // Unlike the compatibility manifest for 26.0, this path leaves the system's variant in place.
    EXPECT_EQ(json["assets"][0]["variant"]["hdr"], true);
    // Index 1 being b, with two assets in all, shows that a is gone and that b, passed in both
    // rounds, is listed once.
    EXPECT_EQ(json["assets"][1]["id"], "b");
    ASSERT_EQ(json["categories"].size(), 2u);
    EXPECT_EQ(json["categories"][0]["categoryOnlyKey"], "kept");
    EXPECT_FALSE(twice.contains("\\/"));
}

} // namespace
} // namespace lumaveil
