/*
 * Pins down how the draft's value types compare and how two of them are read from JSON. The drafts
 * under comparison start from sampleDraft(), which wraps the asset made by sampleVideo(), so a
 * test changes a field on a fresh draft and sees whether equality notices. Equality works at two
 * levels: a VideoAsset also compares its source checksum, while the AnyAsset around it looks at
 * the URL and checksum alone. The tests share no state, so their order does not matter.
 */
#include "LumaveilKit/Records/LumaveilDraft.h"
#include "LumaveilKit/Records/LumaveilStats.h"
#include "LumaveilKit/Records/VideoInfo.h"

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

// Only the source checksum varies, so two assets made with different arguments still share their
// URL, info and checksum.
VideoAsset sampleVideo(QString sourceChecksum = QStringLiteral("src"))
{
    return VideoAsset(QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov")), VideoInfo{3840, 2160, 12.5, 1000, 20000}, QStringLiteral("sum"),
        std::move(sourceChecksum));
}

LumaveilDraft sampleDraft()
{
    // The identifier, tags and link keep their defaults, which lets a test tell an untouched text
    // from one assigned a null string.
    LumaveilDraft draft;
    draft.title = QStringLiteral("Aurora");
    draft.category = LumaveilCategory::landscape;
    draft.asset = AnyAsset(sampleVideo());
    draft.thumbnail = LumaveilDraft::Thumbnail{QByteArray("small"), QByteArray("large"), 1.5, std::nullopt, std::nullopt};
    return draft;
}

} // namespace

TEST(VideoInfoTest, EncodesFiveMembersInOrderAndRoundTrips)
{
    const VideoInfo info{1920, 1080, 9.75, 123456, 8000000};
    // ordered_json keeps members in the order they were written; plain nlohmann::json sorts its
    // keys and would hide a change of order.
    const nlohmann::ordered_json json = info;
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"width", "height", "duration", "fileSize", "bitrate"}));
    EXPECT_EQ(json.get<VideoInfo>(), info);

    auto missing = json;
    // An absent bitrate is an error rather than a zero, and below a string is not converted to a
    // number.
    missing.erase("bitrate");
    EXPECT_THROW(missing.get<VideoInfo>(), nlohmann::ordered_json::exception);
    auto mistyped = json;
    mistyped["width"] = "wide";
    EXPECT_THROW(mistyped.get<VideoInfo>(), nlohmann::ordered_json::exception);
}

TEST(VideoAssetTest, AnyAssetComparesOnlyUrlAndChecksum)
{
    const VideoAsset a = sampleVideo(QStringLiteral("one"));
    const VideoAsset b = sampleVideo(QStringLiteral("two"));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(AnyAsset(a) == AnyAsset(b));

    const AnyAsset wrapped(a);
    ASSERT_TRUE(wrapped.getAsset<VideoAsset>().has_value());
    // Wrapping loses nothing: the source checksum that the wrapper's comparison ignores can still
    // be read back.
    EXPECT_EQ(wrapped.getAsset<VideoAsset>()->sourceChecksum(), QStringLiteral("one"));
    EXPECT_EQ(wrapped.url(), a.url());
}

TEST(LumaveilDraftTest, EqualityCoversEveryField)
{
    EXPECT_EQ(sampleDraft(), sampleDraft());

    auto preview = sampleDraft();
    preview.thumbnail->previewURL = QUrl::fromLocalFile(QStringLiteral("/tmp/p.mov"));
    EXPECT_NE(preview, sampleDraft());

    auto emptyIdentifier = sampleDraft();
    // Assigning a null string counts as a change, because it does not equal the identifier a new
    // draft starts with.
    emptyIdentifier.identifier = QString();
    EXPECT_NE(emptyIdentifier, sampleDraft());

    auto noThumbnails = sampleDraft();
    noThumbnails.thumbnail.reset();
    auto noThumbnails2 = sampleDraft();
    noThumbnails2.thumbnail.reset();
    EXPECT_EQ(noThumbnails, noThumbnails2);

    // A copy owns its own asset.
    auto copy = sampleDraft();
    auto other = copy;
    other.asset = AnyAsset(VideoAsset(QUrl::fromLocalFile(QStringLiteral("/tmp/b.mov")), {}, QStringLiteral("x"), {}));
    EXPECT_NE(copy, other);
    EXPECT_EQ(copy.asset->url(), sampleVideo().url());
}

TEST(LumaveilStatsTest, ScoreAndCodedForm)
{
    EXPECT_EQ((LumaveilStats{0, 0}).popularityScore(), 0);
    // A favorite weighs twice as much as a library entry: 10 + 2 * 4 = 18, and for the decoded
    // value below 3 + 2 * 1 = 5.
    EXPECT_EQ((LumaveilStats{10, 4}).popularityScore(), 18);
    // The unknown member is skipped, whereas a missing count or a count given as a string throws.
    const auto decoded = nlohmann::json::parse(R"({"libraryCount":3,"favoritesCount":1,"extra":true})").get<LumaveilStats>();
    EXPECT_EQ(decoded.popularityScore(), 5);
    EXPECT_THROW(nlohmann::json::parse(R"({"libraryCount":0})").get<LumaveilStats>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse(R"({"libraryCount":0,"favoritesCount":"1"})").get<LumaveilStats>(), nlohmann::json::exception);
}

// Texts compare by their characters: canonically equivalent spellings are equal, different characters
// (or a compatibility variant, which is not canonically equivalent) are not.
TEST(LumaveilDraftTest, CanonicallyEquivalentTextsAreEqual)
{
    struct Row {
        const char* name;
        QString a;
        QString b;
        bool equal;
    };
    // In the third row one mark sits below the letter and one above, so they have different
    // combining classes and canonical ordering brings both spellings to the same sequence. The
    // ligature row would come out equal under compatibility normalization, so it shows that only
    // the canonical kind applies.
    const std::vector<Row> rows{
        {"precomposed and decomposed e acute", QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe\u0301"), true},
        {"Hangul syllable and its jamo", QStringLiteral("\uD55C"), QStringLiteral("\u1112\u1161\u11AB"), true},
        {"combining marks in either order", QStringLiteral("a\u0323\u0302"), QStringLiteral("a\u0302\u0323"), true},
        {"a different letter", QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe"), false},
        {"the fi ligature is only compatible", QStringLiteral("\uFB01re"), QStringLiteral("fire"), false},
        {"letter case counts", QStringLiteral("aurora"), QStringLiteral("Aurora"), false},
    };
    for (const Row& row : rows) {
        LumaveilDraft a = sampleDraft();
        LumaveilDraft b = sampleDraft();
        a.title = row.a;
        b.title = row.b;
        a.identifier = row.a;
        b.identifier = row.b;
        a.tags = b.tags = QStringLiteral("x");
        EXPECT_EQ(a == b, row.equal) << row.name;
        // Every text field compares the same way, and so do the asset's checksums.
        LumaveilDraft c = sampleDraft();
        LumaveilDraft d = sampleDraft();
        c.linkURL = row.a;
        d.linkURL = row.b;
        // URL and info match on both sides, so the texts alone decide the outcome.
        c.asset = AnyAsset(VideoAsset(QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov")), VideoInfo{}, row.a, row.a));
        d.asset = AnyAsset(VideoAsset(QUrl::fromLocalFile(QStringLiteral("/tmp/a.mov")), VideoInfo{}, row.b, row.b));
        EXPECT_EQ(c == d, row.equal) << row.name;
        EXPECT_EQ(*c.asset->getAsset<VideoAsset>() == *d.asset->getAsset<VideoAsset>(), row.equal) << row.name;
    }
    LumaveilDraft absent = sampleDraft();
    LumaveilDraft empty = sampleDraft();
    empty.identifier = QString();
    EXPECT_FALSE(absent == empty);
}
