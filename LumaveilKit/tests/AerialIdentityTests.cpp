/*
 * Checks how custom aerials are named and located: the shot ID derived from an identifier, the
 * text forms of selections and definitions, the refusal of identifiers unfit for a path, and the
 * watched locations and preview URLs that vary with mode and system version. The first tests work
 * mostly on plain values through free functions and CustomAerialDefinition. The later ones build
 * an AerialWorld inside the test, one per version where versions are compared, and ask managers
 * made from it, so no state passes between versions.
 */
#include "AerialTestSupport.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialStore.h"

#include <gtest/gtest.h>

namespace lumaveil {
namespace {

using test::AerialWorld;

// The table fixes these rules together: letters and digits of any script stay and are upper-cased,
// a run of anything else becomes one underscore, underscores at the ends go, and an empty result
// falls back to LUMAVEIL. So "__a b__" becomes A_B, and the prefix is added last.
TEST(AerialIdentity, CustomShotIDsFollowTheScalarRules)
{
    // The limit of 48 counts the part after the prefix: 60 letters give 7 + 48 = 55 characters in
    // all. The sharp s with 47 b's would make 49 once upper-cased, so the last b is dropped.
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("3f2a-91bc"), QStringLiteral("CUSTOM_3F2A_91BC")},
        {QStringLiteral("__a b__"), QStringLiteral("CUSTOM_A_B")},
        {QStringLiteral("----"), QStringLiteral("CUSTOM_LUMAVEIL")},
        {QString(), QStringLiteral("CUSTOM_LUMAVEIL")},
        {QString(60, QLatin1Char('a')), QStringLiteral("CUSTOM_") + QString(48, QLatin1Char('A'))},
        // The sharp s upper-cases to two characters, which count against the 48.
        {QString::fromUtf8("\u00df") + QString(47, QLatin1Char('b')), QStringLiteral("CUSTOM_SS") + QString(46, QLatin1Char('B'))},
        {QString::fromUtf8("дом-٣"), QString::fromUtf8("CUSTOM_ДОМ_٣")},
        {QString::fromUtf8("a+b\u2603c"), QStringLiteral("CUSTOM_A_B_C")},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(customShotID(testCase.input), testCase.expected) << testCase.input.toStdString();
}

TEST(AerialIdentity, SelectionsAndTextForms)
{
    std::vector<CustomAerialDefinition> definitions{
        {.lumaveilId = QStringLiteral("one"), .screenID = QStringLiteral("A")},
        {.lumaveilId = QStringLiteral("two"), .screenID = QStringLiteral("A")},
        {.lumaveilId = QStringLiteral("three"), .screenID = QString()},
        {.lumaveilId = QStringLiteral("four"), .screenID = QStringLiteral("B")},
    };
    // Definitions "one" and "two" both name screen A, and the later one wins. "three" has an empty
    // screen and gets no entry, so four definitions yield two selections.
    const auto selection = screenWallpapers(definitions);
    EXPECT_EQ(selection, (AerialSelection{{QStringLiteral("A"), QStringLiteral("two")}, {QStringLiteral("B"), QStringLiteral("four")}}));
    EXPECT_EQ(describeSelection(selection), QStringLiteral("A=two, B=four"));
    // Definitions are sorted by ID, not kept in list order, and one without a screen still shows
    // its empty "@screen:". Log lines for the same set therefore compare equal.
    EXPECT_EQ(describeDefinitions(definitions), QStringLiteral("four@screen:B, one@screen:A, three@screen:, two@screen:A"));
    // An empty selection is described by an empty string, while empty ID and definition lists read
    // "none"; a caller can't treat the forms alike.
    EXPECT_EQ(describeSelection({}), QString());
    EXPECT_EQ(describeIDs({}), QStringLiteral("none"));
    EXPECT_EQ(describeDefinitions({}), QStringLiteral("none"));
    EXPECT_TRUE(screenWallpapers({}).empty());
    EXPECT_EQ(reconcileReasonFromText(QStringLiteral("fileChanged")), AerialReconcileReason::fileChanged);
    // Names are matched by exact case, and an unknown one yields an empty optional instead of a
    // default reason.
    EXPECT_FALSE(reconcileReasonFromText(QStringLiteral("FileChanged")));
}

TEST(AerialIdentity, UnsafeLumaveilIDsAreRefusedBeforeTheyReachAPath)
{
    // Besides separators and dot names, the list holds the empty ID, one of 129 characters, and
    // newlines both inside and at the end. The trailing one is a case of its own because a regular
    // expression ending in $ can match just before it.
    for (const QString& id :
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral(""), QStringLiteral(".hidden"),
            QStringLiteral("with space"), QString(129, QLatin1Char('x')), QStringLiteral("trailing-newline\n"), QStringLiteral("inner\nline")}) {
        EXPECT_FALSE(CustomAerialDefinition::isSafeIdentifier(id)) << id.toStdString();
        try {
            CustomAerialDefinition{.lumaveilId = id}.validate();
            // Reached only when validate() returns normally; without it an accepted identifier
            // would pass the test silently.
            ADD_FAILURE() << "accepted " << id.toStdString();
        } catch (const AerialError& error) {
            EXPECT_EQ(error.kind(), AerialError::Kind::invalidManifest);
            EXPECT_TRUE(error.localizedDescription().startsWith(QStringLiteral("Invalid manifest: Lumaveil ID")));
        }
    }
    EXPECT_TRUE(CustomAerialDefinition::isSafeIdentifier(QStringLiteral("3F2A91BC-1C2D-4E5F-9A8B-7C6D5E4F3A2B")));

    test::TestSystemRoot system;
    const AerialStorePaths paths(system.root);
    EXPECT_THROW(paths.stagedMedia(QStringLiteral("../x"), true), AerialError);
    // With false the pair follows the legacy layout: the video in the Customer folder and the
    // thumbnail in snapshots under an "asset-preview-" prefix.
    const auto [video, thumbnail] = paths.stagedMedia(QStringLiteral("abc"), false);
    EXPECT_EQ(video, system.root.resolve(QStringLiteral("/Library/Application Support/com.apple.idleassetsd/Customer/4KSDR240FPS/abc.mov")));
    EXPECT_EQ(thumbnail, system.root.resolve(QStringLiteral("/Library/Application Support/com.apple.idleassetsd/snapshots/asset-preview-abc.jpg")));

    // The decoder applies the same rule.
    auto json = CustomAerialDefinition{QStringLiteral("t"), QUrl(QStringLiteral("file:///v.mov")), QUrl(QStringLiteral("file:///t.png")),
        QStringLiteral("../evil"), QStringLiteral("S")}
                    .toJSON();
    EXPECT_THROW(CustomAerialDefinition::fromJSON(json), AerialError);
}

TEST(AerialIdentity, StagingRefusesAnUnsafeIDWithoutTouchingTheStore)
{
    AerialWorld world;
    auto manager = world.manager(AerialSystemMode::modern);
    auto definition = world.lumaveil(QStringLiteral("good"), QStringLiteral("S"));
    // The ID is changed after the definition is made, so the source URLs stay those of "good" and
    // only the identifier can be the cause of the refusal.
    definition.lumaveilId = QStringLiteral("../../outside");
    try {
        test::drive(manager->stageCustomAerials({definition}), world.clock);
        ADD_FAILURE() << "staged an unsafe identifier";
    } catch (const AerialError& error) {
        EXPECT_EQ(error.kind(), AerialError::Kind::invalidManifest);
    }
    // The missing folder shows that the check comes before the first folder is created, not merely
    // before the copy.
    EXPECT_FALSE(QDir(manager->paths().modernVideosPath).exists());
}

TEST(AerialIdentity, MonitoredLocationsDependOnModeAndSystemVersion)
{
    for (const QString& version : {QStringLiteral("26.0"), QStringLiteral("27.0.0")}) {
        AerialWorld world(version);
        auto legacy = world.manager(AerialSystemMode::legacy);
        auto modern = world.manager(AerialSystemMode::modern);
        const auto& paths = modern->paths();
        const auto legacyURLs = legacy->monitoredWallpaperURLs();
        ASSERT_EQ(legacyURLs.size(), 6) << version.toStdString();
        EXPECT_EQ(legacyURLs[2].toLocalFile(), paths.legacyManifestPath);
        EXPECT_EQ(legacyURLs[5].toLocalFile(), paths.legacySnapshotsPath);
        const auto modernURLs = modern->monitoredWallpaperURLs();
        const bool newer = version.startsWith(QStringLiteral("27"));
        // Version 27 appends two locations, the manifest source and the aerial preferences, at
        // indexes 7 and 8. The first seven keep their positions, which lets the index checks serve
        // both versions.
        ASSERT_EQ(modernURLs.size(), newer ? 9 : 7) << version.toStdString();
        EXPECT_EQ(modernURLs[0], world.store->storeURL());
        EXPECT_EQ(modernURLs[2].toLocalFile(), paths.modernManifestPath);
        EXPECT_EQ(modernURLs[6].toLocalFile(), paths.modernThumbnailsPath);
        if (newer) {
            EXPECT_EQ(modernURLs[7].toLocalFile(), paths.modernManifestSourcePath);
            EXPECT_EQ(modernURLs[8].toLocalFile(), paths.aerialPreferencesPath);
        }
    }
}

TEST(AerialIdentity, CustomAssetURLStringsFollowTheSystemVersion)
{
    for (const QString& version : {QStringLiteral("26.0"), QStringLiteral("27.0.0")}) {
        AerialWorld world(version);
        auto manager = world.manager(AerialSystemMode::modern);
        const auto asset = manager->modernCustomAsset(world.lumaveil(QStringLiteral("id1"), QStringLiteral("S")), 3);
        EXPECT_EQ(asset.shotID, QStringLiteral("CUSTOM_ID1"));
        EXPECT_EQ(asset.pointsOfInterest.at(QStringLiteral("0")), QStringLiteral("CUSTOM_ID1_0"));
        EXPECT_EQ(asset.preferredOrder, 3);
        if (version == QStringLiteral("26.0"))
            EXPECT_TRUE(asset.previewImage.contains(QStringLiteral("Application Support/"))) << asset.previewImage.toStdString();
        else
            EXPECT_TRUE(asset.previewImage.contains(QStringLiteral("Application%20Support/"))) << asset.previewImage.toStdString();
        EXPECT_TRUE(asset.previewImage.startsWith(QStringLiteral("file://")));
    }
}

} // namespace
} // namespace lumaveil
