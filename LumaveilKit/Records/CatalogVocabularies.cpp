/*
 * Gives the catalog's enumerations their stored texts, display texts and symbol names, and sorts
 * pixel sizes, aspect ratios and motion scores into cases. The text tables are arrays in
 * declaration order that pick indexes with the enumerator's number, so adding or moving a case
 * means changing its tables and its allCases list in the same step. Decoding runs the other way:
 * decodeRaw calls fromRawValue, which walks allCases and compares rawValue of each case with the
 * text. The tables and lists are function-local statics, built on first use and constant
 * afterwards.
 */
#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lumaveil {

namespace {

// Upper-cases the first letter; every raw value that goes through this is one lower-case word.
QString capitalized(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The tail is lower-cased too, so a hyphenated value keeps one capital: "sci-fi" would become
    // "Sci-fi". That is why the name functions handle such cases before calling this.
    return text.left(1).toUpper() + text.mid(1).toLower();
}

// Takes the array by reference so that N is deduced from the table. The result refers into that
// table, so a table passed here must outlive the use of the result; the callers pass static ones.
template <typename E, size_t N>
const QString& pick(E value, const QString (&texts)[N])
{
    // The enumerator's number is the index and is not compared with N, so value must be a declared
    // case. LumaveilResolution::fourK is 2 and yields the third text, "4K".
    return texts[static_cast<size_t>(value)];
}

} // namespace

// Raw values -------------------------------------------------------------------------------------------

QString rawValue(LumaveilResolution value)
{
    static const QString texts[] = {"HD", "QHD", "4K", "5K+"};
    return pick(value, texts);
}

QString rawValue(LumaveilFormat value)
{
    static const QString texts[] = {"Standard", "Ultrawide"};
    return pick(value, texts);
}

QString rawValue(LumaveilInterest value)
{
    static const QString texts[] = {"cute", "anime", "gaming", "fantasy", "sci-fi", "nature", "abstract", "technology"};
    return pick(value, texts);
}

// The numbering differs from LumaveilInterest even where names agree: technology is 10 here and 7
// there, abstract 0 here and 6 there. A table written for one enumeration therefore cannot serve
// the other.
QString rawValue(LumaveilCategory value)
{
    static const QString texts[] = {
        "abstract", "anime", "gaming", "fantasy", "movies-tv", "music", "sci-fi", "animals", "landscape", "sports", "technology", "other"};
    return pick(value, texts);
}

QString rawValue(ContentRating value)
{
    static const QString texts[] = {"none", "mild", "explicit"};
    return pick(value, texts);
}

QString rawValue(MotionLevel value)
{
    static const QString texts[] = {"static", "slow", "medium", "dynamic"};
    return pick(value, texts);
}

QString rawValue(LayoutMode value)
{
    static const QString texts[] = {"aspectFill", "aspectFit", "stretch"};
    return pick(value, texts);
}

QString rawValue(SubmissionStatus value)
{
    static const QString texts[] = {"pending", "rejected", "approved", "cancelled"};
    return pick(value, texts);
}

QString rawValue(RejectionReason value)
{
    static const QString texts[] = {"fileQuality", "contentQuality", "copyright", "duplicate"};
    return pick(value, texts);
}

// E is deduced from the return type, so the vector's element type decides which specialization
// this defines. fromRawValue finds only the cases listed here; one left out would still encode
// through rawValue but no longer decode.
template <>
const std::vector<LumaveilResolution>& allCases()
{
    static const std::vector<LumaveilResolution> cases{
        LumaveilResolution::hd, LumaveilResolution::qhd, LumaveilResolution::fourK, LumaveilResolution::fiveKPlus};
    return cases;
}

template <>
const std::vector<LumaveilFormat>& allCases()
{
    static const std::vector<LumaveilFormat> cases{LumaveilFormat::standard, LumaveilFormat::ultrawide};
    return cases;
}

template <>
const std::vector<LumaveilInterest>& allCases()
{
    using I = LumaveilInterest;
    static const std::vector<I> cases{I::cute, I::anime, I::gaming, I::fantasy, I::scifi, I::nature, I::abstract, I::technology};
    return cases;
}

// fromRawValue stops at the first match, so the order matters to callers that walk the list, not
// to decoding, as long as the raw values stay distinct.
template <>
const std::vector<LumaveilCategory>& allCases()
{
    using C = LumaveilCategory;
    static const std::vector<C> cases{
        C::abstract, C::anime, C::gaming, C::fantasy, C::moviesTv, C::music, C::scifi, C::animals, C::landscape, C::sports, C::technology, C::other};
    return cases;
}

template <>
const std::vector<ContentRating>& allCases()
{
    static const std::vector<ContentRating> cases{ContentRating::none, ContentRating::mild, ContentRating::explicit_};
    return cases;
}

template <>
const std::vector<MotionLevel>& allCases()
{
    static const std::vector<MotionLevel> cases{MotionLevel::static_, MotionLevel::slow, MotionLevel::medium, MotionLevel::dynamic};
    return cases;
}

template <>
const std::vector<LayoutMode>& allCases()
{
    static const std::vector<LayoutMode> cases{LayoutMode::aspectFill, LayoutMode::aspectFit, LayoutMode::stretch};
    return cases;
}

template <>
const std::vector<SubmissionStatus>& allCases()
{
    static const std::vector<SubmissionStatus> cases{
        SubmissionStatus::pending, SubmissionStatus::rejected, SubmissionStatus::approved, SubmissionStatus::cancelled};
    return cases;
}

template <>
const std::vector<RejectionReason>& allCases()
{
    static const std::vector<RejectionReason> cases{
        RejectionReason::fileQuality, RejectionReason::contentQuality, RejectionReason::copyright, RejectionReason::duplicate};
    return cases;
}

// Resolution -------------------------------------------------------------------------------------------

namespace Resolution {

QString identifier(LumaveilResolution value)
{
    return rawValue(value);
}
// Same text as identifier, so changing the raw value changes both.
QString shortName(LumaveilResolution value)
{
    return rawValue(value);
}

QString tooltip(LumaveilResolution value)
{
    static const QString texts[] = {QStringLiteral("1080p and below (1920×1080)"), QStringLiteral("1440p Quad HD (2560×1440)"),
        QStringLiteral("4K Ultra HD (3840×2160)"), QStringLiteral("5K and above (5120×2880+)")};
    return pick(value, texts);
}

QString symbol(LumaveilResolution value)
{
    static const QString texts[] = {"rectangle.fill", "rectangle.portrait.fill", "4k.tv", "display"};
    return pick(value, texts);
}

// Computes the tier's lower bound from its position instead of a table. The heights 720, 1440,
// 2160 and 2880 must stay equal to the limits tested in category, or matches and category would
// disagree.
PixelDimensions minDimensions(LumaveilResolution value)
{
    // The tiers are whole multiples of 1280×720: hd is case 0 and gives n = 1, fiveKPlus is case 3
    // and gives 4 × 1280 = 5120 by 4 × 720 = 2880. This holds only while the cases are declared in
    // rising order without gaps.
    const auto n = static_cast<std::int64_t>(value) + 1;
    return {n * 1280, n * 720};
}

std::optional<LumaveilResolution> category(std::int64_t width, std::int64_t height)
{
    // Using the smaller side makes orientation irrelevant: 2560×1440 and 1440×2560 both give 1440
    // and land in qhd. An ultrawide 3440×1440 is qhd as well, because its width does not count.
    const std::int64_t m = std::min(width, height);
    // The limits are tested from the highest down, so the first one reached is the best tier; in
    // the opposite order a 2160 side would already stop at hd.
    if (m >= 2880)
        return LumaveilResolution::fiveKPlus;
    if (m >= 2160)
        return LumaveilResolution::fourK;
    if (m >= 1440)
        return LumaveilResolution::qhd;
    if (m >= 720)
        return LumaveilResolution::hd;
    // Smaller sides below 720 have no tier, which also covers zero and negative sizes.
    return std::nullopt;
}

// A lower bound only, so one size can match several tiers: 3840×2160 matches hd, qhd and fourK,
// while category names just fourK.
bool matches(LumaveilResolution value, std::int64_t width, std::int64_t height)
{
    return std::min(width, height) >= minDimensions(value).height;
}

} // namespace Resolution

// Format -----------------------------------------------------------------------------------------------

namespace Format {

QString identifier(LumaveilFormat value)
{
    return rawValue(value);
}

QString tooltip(LumaveilFormat value)
{
    static const QString texts[] = {"16:9, 16:10, and 4:3 aspect ratios", "21:9 and wider aspect ratios"};
    return pick(value, texts);
}

QString symbol(LumaveilFormat value)
{
    static const QString texts[] = {"rectangle", "rectangle.split.1x2"};
    return pick(value, texts);
}

// The two ranges meet at 2.2, the same number as ultrawideThreshold but written out here, so both
// places must change together. category puts exactly 2.2 in ultrawide and has no upper limit, so a
// ratio above 10 is still ultrawide.
AspectRatioRange aspectRatioRange(LumaveilFormat value)
{
    return value == LumaveilFormat::standard ? AspectRatioRange{0.0, 2.2} : AspectRatioRange{2.2, 10.0};
}

// 3440 / 1440 is about 2.39 and gives ultrawide; 1920 / 1080 is about 1.78 and gives standard.
// Portrait sizes have ratios below 1 and so are standard, and a NaN fails the comparison and is
// standard too.
LumaveilFormat category(double aspectRatio)
{
    return aspectRatio >= ultrawideThreshold ? LumaveilFormat::ultrawide : LumaveilFormat::standard;
}

std::optional<LumaveilFormat> category(std::int64_t width, std::int64_t height)
{
    // Rejecting sizes below 1 keeps the division away from a zero height and from negative ratios.
    if (width < 1 || height < 1)
        return std::nullopt;
    // Converted before dividing, since integer division would cut 3440 / 1440 down to 2 and miss
    // the threshold.
    return category(double(width) / double(height));
}

} // namespace Format

// Interests and categories -----------------------------------------------------------------------------

QString id(LumaveilInterest value)
{
    return rawValue(value);
}

// scifi needs its own text because capitalized would return "Sci-fi".
QString name(LumaveilInterest value)
{
    return value == LumaveilInterest::scifi ? QStringLiteral("Sci-Fi") : capitalized(rawValue(value));
}

QString symbol(LumaveilInterest value)
{
    static const QString texts[] = {
        "heart.fill", "sparkles", "gamecontroller.fill", "wand.and.stars", "gyroscope", "leaf.fill", "scribble.variable", "cpu.fill"};
    return pick(value, texts);
}

QString tooltip(LumaveilInterest value)
{
    static const QString texts[] = {
        "Cute, cozy, soft, playful, and charming lumaveils",
        "Anime-inspired art, characters, and worlds",
        "Game worlds, characters, and action-heavy scenes",
        "Magic, dreamlike worlds, and mythical themes",
        "Futuristic, cyberpunk, space, and sci-fi visuals",
        "Landscapes, wildlife, animals, and natural scenery",
        "Shapes, patterns, motion, and non-literal art",
        "Digital art, interfaces, hardware, and tech themes",
    };
    return pick(value, texts);
}

QString id(LumaveilCategory value)
{
    return rawValue(value);
}

// Two raw values contain hyphens and are answered first; "movies-tv" would otherwise come out as
// "Movies-tv". A new case with a hyphenated raw value needs the same treatment.
QString name(LumaveilCategory value)
{
    if (value == LumaveilCategory::moviesTv)
        return QStringLiteral("Movies & TV");
    if (value == LumaveilCategory::scifi)
        return QStringLiteral("Sci-Fi");
    return capitalized(rawValue(value));
}

QString symbol(LumaveilCategory value)
{
    static const QString texts[] = {"scribble.variable", "a.square", "gamecontroller", "scroll", "video", "music.mic", "gyroscope", "pawprint",
        "mountain.2", "car", "applelogo", "ellipsis.circle"};
    return pick(value, texts);
}

QString tooltip(LumaveilCategory value)
{
    static const QString texts[] = {
        "Abstract art and geometric patterns",
        "Anime and manga artwork",
        "Video game scenes and characters",
        "Fantasy worlds, dragons, and magic",
        "Movies, TV shows, and cinematic scenes",
        "Music artists, concerts, and album art",
        "Science fiction, space, and futuristic themes",
        "Wildlife, pets, and nature",
        "Natural landscapes, cities, and scenery",
        "Sports, racing, and athletic scenes",
        "Tech products, software, and digital art",
        "Miscellaneous and uncategorized lumaveils",
    };
    return pick(value, texts);
}

// Ratings, motion, layout, rejection -------------------------------------------------------------------

QString localizedName(ContentRating value)
{
    return capitalized(rawValue(value));
}

QString description(ContentRating value)
{
    static const QString texts[] = {
        "Contains no elements of nudity, sexual or violent nature",
        "Contains some non-explicit elements of nudity or violence",
        "Contains explicit elements of sexual or violent nature",
    };
    return pick(value, texts);
}

QString displayName(MotionLevel value)
{
    static const QString texts[] = {"Static", "Slow", "Medium", "Dynamic"};
    return pick(value, texts);
}

// Upper limits are exclusive and tested in rising order, so a score on a limit goes to the
// livelier level: 0.1 is slow, 0.3 is medium and 0.6 is dynamic. Negative scores are static, and a
// NaN fails all three tests and ends as dynamic.
MotionLevel motionLevelFromScore(double score)
{
    if (score < 0.1)
        return MotionLevel::static_;
    if (score < 0.3)
        return MotionLevel::slow;
    if (score < 0.6)
        return MotionLevel::medium;
    return MotionLevel::dynamic;
}

QString localizedName(LayoutMode value)
{
    static const QString texts[] = {"Fill Screen", "Fit to Screen", "Stretch to Fill Screen"};
    return pick(value, texts);
}

// Has its own table because the raw values are camel case; capitalized would turn "fileQuality"
// into "Filequality".
QString title(RejectionReason value)
{
    static const QString texts[] = {"File Quality", "Content Quality", "Copyright", "Duplicate"};
    return pick(value, texts);
}

QString description(RejectionReason value)
{
    static const QString texts[] = {
        "The submission does not meet our file quality standards.",
        "The submission does not meet our content quality standards.",
        "The submission may contain copyrighted or unauthorized material.",
        "The submission is a duplicate of another submission.",
    };
    return pick(value, texts);
}

QString suggestion(RejectionReason value)
{
    static const QString texts[] = {
        "Please ensure the file is of high quality, free from encoding artifacts, and has smooth playback.",
        "Please submit content that is a good fit for Lumaveil, and likely to be valued by the community.",
        "Ensure that the submission does not contain copyright notices or any content that may infringe on intellectual property rights.",
        "This content is already available on Lumaveil. Please ensure that your submission is unique.",
    };
    return pick(value, texts);
}

// Coded forms ------------------------------------------------------------------------------------------

namespace {

// Shared by the from_json overloads; Json is a parameter because nlohmann::json and ordered_json
// are distinct types. typeName serves only the error message.
template <typename E, typename Json>
void decodeRaw(const Json& json, E& value, const char* typeName)
{
    const std::string text = json.template get<std::string>(); // throws type_error for a non-text
    // value is written only after a match, so a failed decode leaves the caller's variable as it
    // was. "mild" gives ContentRating::mild, while "Mild" falls through to the throw.
    if (auto parsed = fromRawValue<E>(QString::fromStdString(text))) {
        value = *parsed;
        return;
    }
    // Thrown as one of the library's own exceptions, so code that catches
    // nlohmann::json::exception handles an unknown text like any other decoding failure.
    throw Json::other_error::create(501, std::string("Cannot initialize ") + typeName + " from invalid value " + text, &json);
}

} // namespace

void to_json(nlohmann::json& json, ContentRating value)
{
    json = rawValue(value).toStdString();
}
void from_json(const nlohmann::json& json, ContentRating& value)
{
    decodeRaw(json, value, "ContentRating");
}
void to_json(nlohmann::json& json, LayoutMode value)
{
    json = rawValue(value).toStdString();
}
void from_json(const nlohmann::json& json, LayoutMode& value)
{
    decodeRaw(json, value, "LayoutMode");
}
// The ordered_json pairs repeat the json ones because the library looks up to_json and from_json
// by the exact document type; both must write the same text.
void to_json(nlohmann::ordered_json& json, ContentRating value)
{
    json = rawValue(value).toStdString();
}
void from_json(const nlohmann::ordered_json& json, ContentRating& value)
{
    decodeRaw(json, value, "ContentRating");
}
void to_json(nlohmann::ordered_json& json, LayoutMode value)
{
    json = rawValue(value).toStdString();
}
void from_json(const nlohmann::ordered_json& json, LayoutMode& value)
{
    decodeRaw(json, value, "LayoutMode");
}

} // namespace lumaveil
