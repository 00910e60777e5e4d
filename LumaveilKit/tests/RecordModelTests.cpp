/*
 * Checks how typed models read and write cloud records, and how values are derived, encoded and
 * parsed from them. Most tests wrap an in-memory record in a model, set raw or typed fields and
 * compare the results with a table of cases. Statistics go through raw DEFLATE, catalog items
 * through JSON and the record archive, and browse queries through route text and back. Apart from
 * two small helpers the tests share nothing, so they can run in any order.
 */
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "LumaveilKit/Records/GalleryLinks.h"
#include "LumaveilKit/Records/LumaveilCatalogItem.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "LumaveilKit/Records/UserRecords.h"

#include "Platform/Cloud/RecordCoding.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace lumaveil;
using platform::FieldList;

namespace {

RecordPtr bare(const QString& type = QStringLiteral("Lumaveil"), const QString& name = QStringLiteral("R"))
{
    return platform::makeRecord(type, RecordID(name));
}

// Raw DEFLATE of `input` made with zlib directly, independent of the code under test.
QByteArray rawDeflate(const QByteArray& input)
{
    z_stream s{};
    // The negative window size makes zlib write a bare DEFLATE stream, with neither the zlib
    // header nor the trailing checksum.
    deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single Z_FINISH call below can complete
    // without a loop.
    QByteArray out(qsizetype(deflateBound(&s, uLong(input.size()))), '\0');
    // The cast only satisfies zlib's pointer type; deflate reads the input and does not write to
    // it.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    s.avail_in = uInt(input.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    // Cuts the worst-case buffer down to the bytes actually produced.
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

} // namespace

// Record model base ------------------------------------------------------------------------------------

TEST(CKModelTest, FieldConversionRules)
{
    // Both models wrap the same record, so a case can store one raw value and read it through
    // whichever model has the field. The record's type is Lumaveil, and the profile model still
    // reads its keys.
    auto record = bare();
    LumaveilRecord model(record);
    UserProfileRecord profile(record);

    // Missing keys read as defaults or absent.
    EXPECT_EQ(model.details(), QString());
    EXPECT_EQ(model.bitrate(), 0);
    // Defaults differ by field: the version starts at 1 and a profile is public, while the title
    // is optional and stays absent.
    EXPECT_EQ(model.version(), 1);
    EXPECT_TRUE(model.tags().isEmpty());
    EXPECT_TRUE(profile.isPublic());
    EXPECT_FALSE(model.title().has_value());

    struct Case {
        const char* label;
        const char* key;
        FieldValue stored;
        std::function<void()> check;
    };
    // A value that does not fit its field reads like a missing key. For bitrate, 3.0 becomes 3 but
    // 3.5 falls back to 0; for the truth value, 0 is false but 2 falls back to the default, true.
    // One wrong element empties a whole list, so "a" is lost along with the number beside it.
    const std::vector<Case> cases = {
        {"text under a number key", "bitrate", FieldValue("fast"), [&] { EXPECT_EQ(model.bitrate(), 0); }},
        {"number under a text key", "details", FieldValue(5), [&] { EXPECT_EQ(model.details(), QString()); }},
        {"whole double reads as integer", "bitrate", FieldValue(3.0), [&] { EXPECT_EQ(model.bitrate(), 3); }},
        {"fractional double does not", "bitrate", FieldValue(3.5), [&] { EXPECT_EQ(model.bitrate(), 0); }},
        {"integer reads as double", "duration", FieldValue(7), [&] { EXPECT_EQ(model.duration(), 7.0); }},
        {"2 is no truth value", "public", FieldValue(2), [&] { EXPECT_TRUE(profile.isPublic()); }},
        {"0 is false", "public", FieldValue(0), [&] { EXPECT_FALSE(profile.isPublic()); }},
        {"float 3.0 submission count", "submissionCount", FieldValue(3.0), [&] { EXPECT_EQ(profile.submissionCount(), 3); }},
        {"mixed list", "tags", FieldValue(FieldList{FieldValue("a"), FieldValue(1)}), [&] { EXPECT_TRUE(model.tags().isEmpty()); }},
        {"non-reference in references", "lumaveils", FieldValue(FieldList{FieldValue("x")}),
            [&] { EXPECT_TRUE(ShelfSectionRecord(record).lumaveils().empty()); }},
        {"number under optional text", "title", FieldValue(1), [&] { EXPECT_FALSE(model.title().has_value()); }},
    };
    for (const auto& c : cases) {
        // Written straight to the record, because the typed setters would not allow these
        // mismatched values.
        record->setValue(c.key, c.stored);
        c.check();
        EXPECT_EQ(*record->value(c.key), c.stored) << c.label << ": reading must not change the record";
    }
}

TEST(CKModelTest, WritesModifiesAndSharedRecords)
{
    LumaveilRecord model(bare());
    model.setTitle(QStringLiteral("Dawn"));
    // Writing an absent optional removes the key, so no null is stored.
    model.setTitle(std::nullopt);
    EXPECT_EQ(model.record()->value("title"), nullptr);
    model.setBitrate(0);
    ASSERT_NE(model.record()->value("bitrate"), nullptr); // the default is stored when written

    // The keywords key does not exist yet, so the function gets an empty list, and what it leaves
    // there is written back.
    model.modify<QStringList>(LumaveilRecord::keywordsField(), [](QStringList& k) { k << "sky"; });
    EXPECT_EQ(model.keywords(), QStringList{"sky"});

    // Both models hold the same record pointer, so a write through one shows at once in the other.
    LumaveilRecord twin(model.record());
    twin.setDetails("shared");
    EXPECT_EQ(model.details(), "shared");
    EXPECT_TRUE(model == twin);
    EXPECT_EQ(qHash(model), qHash(twin));
    EXPECT_EQ(model.id(), twin.id());

    auto other = bare("Lumaveil", "other");
    other->setValue("details", FieldValue("elsewhere"));
    model.setRecord(other);
    EXPECT_EQ(model.details(), "elsewhere");

    const auto a = makeModel<CuratedListRecord>();
    const auto b = makeModel<CuratedListRecord>();
    // Without a name, makeModel picks a fresh one for each record. The check at the end shows that
    // such a name is already in the form a wallpaper link accepts.
    EXPECT_NE(a.recordID().recordName, b.recordID().recordName);
    EXPECT_EQ(a.record()->recordType(), "CuratedList");
    EXPECT_EQ(a.recordID().zoneID, platform::RecordZoneID::defaultZone());
    EXPECT_TRUE(GalleryWallpaperLink::isValidRecordName(a.recordID().recordName));
}

// Record classes ---------------------------------------------------------------------------------------

TEST(RecordClassesTest, FieldKeysAndDefaultsRoundTrip)
{
    auto lumaveil = makeModel<LumaveilRecord>("L1");
    EXPECT_EQ(lumaveil.propertyKeys().size(), 32);
    EXPECT_EQ(lumaveil.propertyKeys().front(), "appVersion");
    EXPECT_EQ(lumaveil.propertyKeys().back(), "qualityScore");
    lumaveil.setKeywords({"aurora", "night"});
    lumaveil.setThumbnail(Reference{RecordID("T1")});
    lumaveil.setAspectRatio(2.4);
    lumaveil.setQualityScore(88);
    lumaveil.setResolutionTier(QStringLiteral("4K"));

    auto profile = UserProfileRecord(platform::makeRecord(UserProfileRecord::recordType, UserProfileRecord::profileID(RecordID("_abc"))));
    // These are property names, which can differ from the stored keys: isPublic is kept under
    // "public", as the check further down shows.
    EXPECT_EQ(profile.propertyKeys(), (QStringList{"user", "library", "favorites", "displayName", "avatarSmall", "avatarLarge", "isPublic",
                                          "submissionCount", "bio", "website", "interests"}));
    profile.setIsPublic(false);
    profile.setFavorites({Reference{RecordID("L1")}});
    profile.setAvatarSmall(CloudAsset{"/tmp/a.jpg"});
    // Set and then cleared, so the key must be gone and not merely empty.
    profile.setAvatarSmall(std::nullopt);

    auto submission = makeModel<SubmissionRecord>();
    EXPECT_EQ(submission.propertyKeys().size(), 27);
    EXPECT_EQ(submission.version(), 1);
    EXPECT_EQ(submission.status(), QString());

    // Each record survives the archive form field for field, under the documented keys.
    for (const auto& record : {lumaveil.record(), profile.record(), submission.record()}) {
        // Records are compared by content, not by pointer, since unarchiving builds a new one.
        const auto restored = platform::RecordCoding::unarchive(platform::RecordCoding::archive(*record));
        EXPECT_EQ(*restored, *record);
    }
    EXPECT_EQ(*lumaveil.record()->value("keywords"), FieldValue(QStringList{"aurora", "night"}));
    // Truth values are stored as integers, so false is 0.
    EXPECT_EQ(*profile.record()->value("public"), FieldValue(0));
    EXPECT_EQ(profile.record()->value("avatarSmall"), nullptr);
    EXPECT_EQ(profile.recordID().recordName, "profile-_abc");
    EXPECT_EQ(profile.userId(), "_abc");

    // Only one leading prefix is removed, so "profile-profile-x" still yields "profile-x". A name
    // without the prefix comes back whole, and the bare prefix gives an empty id.
    const std::vector<std::pair<QString, QString>> userIds = {{"profile-", ""}, {"someone", "someone"}, {"profile-profile-x", "profile-x"}};
    for (const auto& [name, expected] : userIds)
        EXPECT_EQ(UserProfileRecord(bare("UserProfile", name)).userId(), expected);
    const RecordID otherZone("_u", platform::RecordZoneID{"custom", "owner"});
    // Only the user's record name goes into the profile id; the custom zone is dropped.
    EXPECT_EQ(UserProfileRecord::profileID(otherZone), RecordID("profile-_u"));

    // Period names follow the same rule: one prefix off, anything else unchanged.
    const std::vector<std::pair<QString, QString>> periods = {{"period-", ""}, {"period-period-7", "period-7"}, {"week-1", "week-1"}};
    for (const auto& [name, expected] : periods)
        EXPECT_EQ(PeriodStatsRecord(bare("PeriodStats", name)).periodIdentifier(), expected);

    // Every structure record reports its type name.
    EXPECT_EQ(CatalogRecord::recordType, "Catalog");
    EXPECT_EQ(CatalogPageRecord::recordType, "CatalogPage");
    EXPECT_EQ(SearchIndexRecord::recordType, "SearchIndex");
    EXPECT_EQ(TrendingHistoryRecord::recordType, "TrendingHistory");
    EXPECT_EQ(ResolutionRecord(bare()).propertyKeys(), (QStringList{"name", "symbol", "identifier", "minWidth", "minHeight", "displayOrder"}));
}

TEST(LumaveilRecordTest, DerivedResolutionFormatAndLabel)
{
    struct Case {
        std::int64_t width;
        std::int64_t height;
        // A stored ratio takes precedence over the pixels when the format is chosen. 3440×1440
        // works out at about 2.39 and is ultrawide, but a stored 2.19 makes it standard.
        std::optional<double> stored;
        // The shorter side decides the tier, so portrait and landscape agree. 1439×3000 stays at
        // HD because 1439 is just below QHD's 1440, and 2879×2879 is 4K because 5K+ starts at
        // 2880.
        std::optional<LumaveilResolution> tier;
        std::optional<LumaveilFormat> format;
        // Without a tier the label shows the dimensions, as for 1280×719, and without a height it
        // is "Unknown", even when a stored ratio still gives a format.
        QString label;
    };
    using R = LumaveilResolution;
    using F = LumaveilFormat;
    const std::vector<Case> cases = {
        {1920, 1080, {}, R::hd, F::standard, "HD"},
        {2560, 1440, {}, R::qhd, F::standard, "QHD"},
        {3840, 2160, {}, R::fourK, F::standard, "4K"},
        {5120, 2880, {}, R::fiveKPlus, F::standard, "5K+"},
        {1080, 1920, {}, R::hd, F::standard, "HD"},
        {2879, 2879, {}, R::fourK, F::standard, "4K"},
        {1439, 3000, {}, R::hd, F::standard, "HD"},
        {1280, 719, {}, std::nullopt, F::standard, "1280×719"},
        {5000, 0, {}, std::nullopt, std::nullopt, "Unknown"},
        {5000, 0, 2.2, std::nullopt, F::ultrawide, "Unknown"},
        {3440, 1440, 2.19, R::qhd, F::standard, "QHD"},
        {3440, 1440, {}, R::qhd, F::ultrawide, "QHD"},
        {2560, 1080, {}, R::hd, F::ultrawide, "HD"},
    };
    for (const auto& c : cases) {
        LumaveilRecord record(bare());
        record.setWidth(c.width);
        // A zero in the table means the height key is left out, so those rows test a missing
        // height and not a stored zero.
        if (c.height)
            record.setHeight(c.height);
        record.setAspectRatio(c.stored);
        EXPECT_EQ(record.resolutionCategory(), c.tier) << c.width << "x" << c.height;
        EXPECT_EQ(record.formatCategory(), c.format) << c.width << "x" << c.height;
        EXPECT_EQ(record.resolutionDisplayName(), c.label) << c.width << "x" << c.height;
    }
    LumaveilRecord ratio(bare());
    ratio.setWidth(1920);
    ratio.setHeight(1080);
    ratio.setAspectRatio(1.0);
    // Unlike the format, this ratio is taken from the pixels: the stored 1.0 is ignored in favour
    // of 1920/1080.
    EXPECT_DOUBLE_EQ(*ratio.calculatedAspectRatio(), 16.0 / 9.0);
}

// Statistics payload ----------------------------------------------------------------------------------

TEST(PeriodStatsRecordTest, DecodesCompressibleStatsAndRefusesBombs)
{
    // About 10:1 compressible: many similar entries.
    nlohmann::json json = nlohmann::json::object();
    for (int i = 0; i < 2000; ++i)
        json[QStringLiteral("LUMAVEIL-%1").arg(i, 6, 10, QLatin1Char('0')).toStdString()] = {{"libraryCount", i % 7}, {"favoritesCount", 1}};
    const QByteArray text = QByteArray::fromStdString(json.dump());
    const QByteArray stream = rawDeflate(text);
    // Guards the fixture itself: with a less compressible text, a decoder that guessed its output
    // size from a small multiple of the input could still pass.
    ASSERT_GT(text.size(), 8 * stream.size()) << "the fixture should expand well beyond four times";

    PeriodStatsRecord record(bare("PeriodStats", "period-2026-W01"));
    record.setData(stream);
    const auto stats = record.decodeStats();
    ASSERT_EQ(stats.size(), 2000u);
    EXPECT_EQ(stats.at("LUMAVEIL-000009").libraryCount, 2);
    // Two library entries and one favourite score 4, and three and one score 5 below, which fits a
    // favourite counting twice.
    EXPECT_EQ(stats.at("LUMAVEIL-000009").popularityScore(), 4);

    // Encoding gives a bare stream (no zlib header) that decodes back.
    PeriodStatsRecord encoded(bare("PeriodStats", "period-x"));
    encoded.encodeStats({{"a", {3, 1}}, {"b", {0, 2}}});
    const QByteArray stored = *encoded.data();
    // 0x78 is the usual first byte of a zlib header. Readers of this field expect the bare stream,
    // as the fixture above provides it.
    EXPECT_NE(quint8(stored[0]), 0x78) << "no zlib header";
    EXPECT_EQ(encoded.decodeStats().at("a").popularityScore(), 5);
    encoded.encodeStats({});
    EXPECT_TRUE(encoded.decodeStats().empty()) << "an empty dictionary is stored too";

    // Missing, mistyped, empty and damaged data.
    PeriodStatsRecord empty(bare("PeriodStats", "p"));
    EXPECT_TRUE(empty.decodeStats().empty());
    empty.record()->setValue("data", FieldValue("text"));
    EXPECT_TRUE(empty.decodeStats().empty());
    // Present but empty data is an error, whereas missing or mistyped data above just means no
    // statistics.
    empty.setData(QByteArray());
    EXPECT_THROW(empty.decodeStats(), CompressionError);
    // The first byte already announces a reserved DEFLATE block type, so inflating fails at once.
    empty.setData(QByteArray("\xff\xff\xff garbage", 12));
    EXPECT_THROW(empty.decodeStats(), CompressionError);
    // Half a stream can still inflate to plausible text, so a stream that never reaches its end
    // must throw instead of returning the part that was read.
    empty.setData(stream.left(stream.size() / 2));
    EXPECT_THROW(empty.decodeStats(), CompressionError);

    // A stream that inflates past the bound is refused, not allocated.
    const QByteArray bomb = rawDeflate(QByteArray(4 * 1024 * 1024, ' '));
    EXPECT_THROW(PeriodStatsRecord::decompress(bomb, 1024 * 1024), CompressionError);
    // The same stream passes under the default bound, which shows that the limit caused the
    // refusal and not the data.
    EXPECT_EQ(PeriodStatsRecord::decompress(bomb).size(), 4 * 1024 * 1024);
}

TEST(ShelfSectionRecordTest, DecodesItsCatalogEntries)
{
    ShelfSectionRecord shelf(bare("ShelfSection", "s"));
    EXPECT_TRUE(shelf.decodedLumaveilItems().empty());
    // The null previewId reads as absent, which is why the item equals one built without it.
    shelf.setItems(QByteArray(R"([{"lumaveilId":"L","thumbnailId":"T","title":"Dawn","version":2,"previewId":null}])"));
    const auto items = shelf.decodedLumaveilItems();
    ASSERT_EQ(items.size(), 1u);
    // The constructor takes the title before the thumbnail, while the JSON above lists them the
    // other way round; both are strings, so a swap would compile.
    EXPECT_EQ(items[0], LumaveilCatalogItem("L", "Dawn", "T", 2));
    // The top level has to be an array. A single object throws instead of being read as a list of
    // one.
    shelf.setItems(QByteArray(R"({"lumaveilId":"L"})"));
    EXPECT_THROW(shelf.decodedLumaveilItems(), nlohmann::json::exception);
}

TEST(LumaveilCatalogItemTest, RecordDataIsOurBoundedArchive)
{
    LumaveilRecord source(bare("Lumaveil", "L9"));
    source.setTitle(QStringLiteral("Nebula"));
    source.setKeywords({"space"});
    // The archive travels inside the item as its record data, so the item can give back the full
    // record and not just its summary fields.
    LumaveilCatalogItem item("L9", "Nebula", "", 3, std::nullopt, platform::RecordCoding::archive(*source.record()));
    // The binary archive has to survive the trip through JSON unchanged for the comparison below
    // to hold.
    const auto json = nlohmann::ordered_json(item);
    const auto back = json.get<LumaveilCatalogItem>();
    EXPECT_EQ(back, item);
    ASSERT_TRUE(back.lumaveilRecord().has_value());
    EXPECT_EQ(back.lumaveilRecord()->keywords(), QStringList{"space"});

    const LumaveilCatalogItem plain("L9", "Nebula", "", 3);
    // Absent optional members are left out altogether, not written as null, so only the four basic
    // ones remain.
    EXPECT_EQ(nlohmann::ordered_json(plain).size(), 4u);
    // The two differ only in their record data, so equality has to include it.
    EXPECT_NE(plain, item);
    // The version is missing here, and it has no default when read from JSON.
    EXPECT_THROW(nlohmann::json::parse(R"({"lumaveilId":"a","thumbnailId":"","title":""})").get<LumaveilCatalogItem>(), nlohmann::json::exception);

    // Damaged or foreign bytes give no record and no crash.
    const QByteArray archive = *item.recordData;
    // Covers no bytes, a binary property list header, a cut end, one extra byte and a header whose
    // fifth byte is changed. An archive therefore has to match in full; a readable beginning is
    // not enough.
    const std::vector<QByteArray> damaged = {
        QByteArray(), QByteArray("bplist00"), archive.left(archive.size() - 3), archive + "x", QByteArray("LVRC\x02") + archive.mid(5)};
    for (const auto& bytes : damaged) {
        LumaveilCatalogItem broken = item;
        broken.recordData = bytes;
        // Damage is reported as a missing record and not as an exception, so callers only need to
        // test the optional.
        EXPECT_FALSE(broken.lumaveilRecord().has_value());
    }
    // A list count far beyond the bytes that follow is refused before anything is allocated.
    QByteArray hostile = platform::RecordCoding::encodeFields({{"tags", FieldValue(QStringList{"a"})}});
    // The offset is counted from the end of this one-field encoding, so it has to follow if the
    // layout written by encodeFields changes.
    hostile[hostile.size() - 10] = char(0x7f);
    EXPECT_THROW(platform::RecordCoding::decodeFields(hostile), platform::RecordCodingError);
}

// Vocabularies -----------------------------------------------------------------------------------------

TEST(CatalogVocabulariesTest, RawValuesTextsAndClassifiers)
{
    EXPECT_EQ(fromRawValue<LumaveilInterest>("sci-fi"), LumaveilInterest::scifi);
    EXPECT_EQ(fromRawValue<LumaveilCategory>("sci-fi"), LumaveilCategory::scifi);
    // Raw values are matched exactly: "scifi" is only the enumerator's spelling, and neither
    // another case nor a leading space is forgiven below.
    EXPECT_EQ(fromRawValue<LumaveilCategory>("scifi"), std::nullopt);
    EXPECT_EQ(fromRawValue<LumaveilResolution>("hd"), std::nullopt);
    EXPECT_EQ(fromRawValue<LumaveilResolution>(" HD"), std::nullopt);
    EXPECT_EQ(fromRawValue<LumaveilResolution>("5K+"), LumaveilResolution::fiveKPlus);
    EXPECT_EQ(name(LumaveilCategory::moviesTv), "Movies & TV");
    EXPECT_EQ(name(LumaveilCategory::landscape), "Landscape");
    EXPECT_EQ(name(LumaveilInterest::scifi), "Sci-Fi");
    EXPECT_EQ(localizedName(ContentRating::mild), "Mild");
    // The trailing underscore exists only because static is a keyword; the raw value does not have
    // it.
    EXPECT_EQ(rawValue(MotionLevel::static_), "static");
    EXPECT_EQ(allCases<LumaveilInterest>().front(), LumaveilInterest::cute);
    EXPECT_EQ(allCases<LumaveilInterest>().back(), LumaveilInterest::technology);
    EXPECT_EQ(allCases<LumaveilCategory>().size(), 12u);
    EXPECT_EQ(allCases<LumaveilCategory>().back(), LumaveilCategory::other);
    EXPECT_EQ(Resolution::tooltip(LumaveilResolution::qhd), "1440p Quad HD (2560×1440)");
    EXPECT_EQ(Resolution::minDimensions(LumaveilResolution::fourK), (PixelDimensions{3840, 2160}));

    using R = LumaveilResolution;
    // The shorter side is compared again, so 1439×5000 is HD and 2880×2880 is 5K+. A negative side
    // gives no tier, however long the other one is.
    const std::vector<std::tuple<int, int, std::optional<R>>> tiers = {{3840, 2160, R::fourK}, {2160, 3840, R::fourK}, {1920, 1080, R::hd},
        {1280, 719, std::nullopt}, {1439, 5000, R::hd}, {2880, 2880, R::fiveKPlus}, {-5, 4000, std::nullopt}};
    for (const auto& [w, h, tier] : tiers)
        EXPECT_EQ(Resolution::category(w, h), tier) << w << "x" << h;
    EXPECT_TRUE(Resolution::matches(R::qhd, 1440, 2560));
    EXPECT_FALSE(Resolution::matches(R::fourK, 3840, 2159));
    // Matching means at least this tier: a 5120×2880 picture also matches HD, although its own
    // category is 5K+.
    EXPECT_TRUE(Resolution::matches(R::hd, 5120, 2880));
    EXPECT_EQ(Format::category(2200, 1000), LumaveilFormat::ultrawide);
    // The limit is a ratio of 2.2 and includes it: 2200/1000 is ultrawide and 2199/1000 is not.
    EXPECT_EQ(Format::category(2199, 1000), LumaveilFormat::standard);
    EXPECT_EQ(Format::category(0, 1000), std::nullopt);
    // NaN fails every ordered comparison, so it never reaches the ultrawide limit.
    EXPECT_EQ(Format::category(double(NAN)), LumaveilFormat::standard);

    // Each level includes its lower limit, so 0.1 is slow while 0.0999 is still static. NaN ends
    // up in the last level, as happens when upper limits are tried in turn and none holds.
    const std::vector<std::pair<double, MotionLevel>> motions = {{0.0999, MotionLevel::static_}, {0.1, MotionLevel::slow}, {0.3, MotionLevel::medium},
        {0.6, MotionLevel::dynamic}, {-1, MotionLevel::static_}, {double(NAN), MotionLevel::dynamic}};
    for (const auto& [score, level] : motions)
        EXPECT_EQ(motionLevelFromScore(score), level) << score;

    EXPECT_EQ(nlohmann::json(ContentRating::mild), "mild");
    // JSON takes the raw value, not the display text. A mismatch throws here, whereas fromRawValue
    // returns nothing.
    EXPECT_THROW(nlohmann::json("Mild").get<ContentRating>(), nlohmann::json::exception);
    EXPECT_EQ(nlohmann::json("stretch").get<LayoutMode>(), LayoutMode::stretch);
}

// Gallery links and routes -----------------------------------------------------------------------------

TEST(GalleryWallpaperLinkTest, AcceptRefuseTable)
{
    const QString name = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    // Despite its name this is the plain valid link; the 300 extra letters are added only for the
    // length check at the end.
    const QString padded = QStringLiteral("lumaveil://wallpaper/") + name;
    // The text has to match exactly, without URL normalization. The %45 row would decode to the
    // right final E and is still refused, and the row with the moved hyphen keeps the full length
    // and digit count but not the grouping. A lower-case name, a trailing slash, an empty query
    // and a port are refused as well.
    const std::vector<std::pair<QString, bool>> links = {
        {"lumaveil://wallpaper/" + name, true},
        {"lumaveil-debug://wallpaper/" + name, true},
        {"lumaveil://wallpaper/" + name.toLower(), false},
        {"lumaveil://wallpaper/" + name + "/", false},
        {"lumaveil://wallpaper/" + name + "?", false},
        {"lumaveil://wallpaper/" + name + "?a=b", false},
        {"lumaveil://wallpaper/" + name + "#x", false},
        {"lumaveil://wallpaper:80/" + name, false},
        {"lumaveil://user@wallpaper/" + name, false},
        {"lumaveil://gallery/" + name, false},
        {"https://wallpaper/" + name, false},
        {"lumaveil://wallpaper/" + name.left(35) + "%45", false},
        {"lumaveil://wallpaper/0F8FAD5B-D9CB-469F-A165708677-28950E", false},
        {"lumaveil://wallpaper/" + QString(name).replace(0, 1, "G"), false},
    };
    for (const auto& [text, accepted] : links)
        EXPECT_EQ(GalleryWallpaperLink::fromString(text).has_value(), accepted) << text.toStdString();
    EXPECT_EQ(GalleryWallpaperLink::fromURL(QUrl("lumaveil://wallpaper/" + name))->recordName, name);
    // The length limit counts the whole link's bytes.
    EXPECT_FALSE(GalleryWallpaperLink::fromURL(QUrl(padded + QString(300, 'A'))).has_value());
    EXPECT_TRUE(GalleryWallpaperLink::fromURL(QUrl(padded)).has_value());
}

TEST(BrowseSectionQueryTest, RoutesNamesAndNormalization)
{
    const BrowseSectionQuery normalized({" anime ", "Anime", ""}, {}, std::nullopt);
    // Names are trimmed, blanks dropped, and "Anime" counts as a repeat of "anime". That does not
    // mean names are lower-cased: "Anime" on its own is not recognised as a category further down.
    EXPECT_EQ(normalized.categoryIdentifiers(), QStringList{"anime"});

    const BrowseSectionQuery full({"anime"}, {"night sky", "a&b=c"}, BrowseSectionQuery::Sort::mostRecent);
    // Values are percent-encoded, so the & and = inside "a&b=c" cannot be taken for separators
    // when the route is parsed again. Only the start is compared, which leaves room for text after
    // the sort.
    EXPECT_TRUE(full.detailRoute().startsWith("/browse?category=anime&keyword=night%20sky&keyword=a%26b%3Dc&sort=mostRecent"))
        << full.detailRoute().toStdString();
    EXPECT_EQ(BrowseSectionQuery::fromDetailRoute(full.detailRoute()), full);

    const auto parsed = BrowseSectionQuery::fromDetailRoute("/browse?category=anime&keyword=&sort=mostRecent&sort=popular");
    ASSERT_TRUE(parsed.has_value());
    // The blank keyword is dropped, and two sort values cancel each other out instead of the first
    // or last one winning.
    EXPECT_EQ(*parsed, BrowseSectionQuery({"anime"}, {}, std::nullopt));
    // An unknown parameter, a route with no criteria, a slash after browse and empty text are all
    // refused outright.
    for (const char* route : {"/browse?tag=x", "/browse", "/browse/?category=anime", ""})
        EXPECT_FALSE(BrowseSectionQuery::fromDetailRoute(route).has_value()) << route;
    EXPECT_EQ(BrowseSectionQuery::fromDetailRoute("  /browse?keyword=cats  ")->keywords(), QStringList{"cats"});

    EXPECT_EQ(BrowseSectionQuery({"movies-tv"}, {}).displayName(), "Movies & TV");
    // The lookup is case-sensitive, so this falls back to the general title.
    EXPECT_EQ(BrowseSectionQuery({"Anime"}, {}).displayName(), "Browse");
    // With several keywords only the first gives the title, with its hyphen turned into a space
    // and its words capitalised.
    EXPECT_EQ(BrowseSectionQuery({}, {"northern-lights", "aurora"}).displayName(), "Northern Lights");
    EXPECT_EQ(BrowseSectionQuery({}, {}, BrowseSectionQuery::Sort::mostRecent).displayName(), "Newest");
    EXPECT_EQ(BrowseSectionQuery::keywordDisplayName("  northern   LIGHTS "), "Northern Lights");
    // With one kind of criterion the first part names the kind and the second lists the values.
    // "cozy-rooms" is made readable in the same way as a keyword.
    EXPECT_EQ(BrowseSectionQuery({"anime", "cozy-rooms"}, {}).adminMatcherInfo(),
        (std::pair<QString, std::optional<QString>>{"Categories", QStringLiteral("Anime, Cozy Rooms")}));
    // With mixed kinds each part carries its own label. The sort is called "Most Recent" here,
    // although the display name for it above is "Newest".
    EXPECT_EQ(BrowseSectionQuery({"anime"}, {"sky"}, BrowseSectionQuery::Sort::mostRecent).adminMatcherInfo().second,
        QStringLiteral("category: Anime | keyword: Sky | sort: Most Recent"));
    // Equal queries must hash alike, including one that has been through its route text.
    EXPECT_EQ(qHash(full), qHash(*BrowseSectionQuery::fromDetailRoute(full.detailRoute())));
    EXPECT_EQ(NotificationNames::terminateClients, "com.tovrani.Lumaveil.TerminateClient");
}
