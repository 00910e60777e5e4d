#pragma once

// The catalog's closed vocabularies. Each enumeration's raw value is the text that records, settings and
// queries hold; a text becomes a case only by exact, case-sensitive comparison with the raw values.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumaveil {

enum class LumaveilResolution { hd, qhd, fourK, fiveKPlus };
enum class LumaveilFormat { standard, ultrawide };
enum class LumaveilInterest { cute, anime, gaming, fantasy, scifi, nature, abstract, technology };
enum class LumaveilCategory { abstract, anime, gaming, fantasy, moviesTv, music, scifi, animals, landscape, sports, technology, other };
// `explicit_` stands for the case "explicit", a C++ keyword.
enum class ContentRating { none, mild, explicit_ };
// `static_` stands for the case "static", a C++ keyword.
enum class MotionLevel { static_, slow, medium, dynamic };
enum class LayoutMode { aspectFill, aspectFit, stretch };
enum class SubmissionStatus { pending, rejected, approved, cancelled };
enum class RejectionReason { fileQuality, contentQuality, copyright, duplicate };

QString rawValue(LumaveilResolution value);
QString rawValue(LumaveilFormat value);
QString rawValue(LumaveilInterest value);
QString rawValue(LumaveilCategory value);
QString rawValue(ContentRating value);
QString rawValue(MotionLevel value);
QString rawValue(LayoutMode value);
QString rawValue(SubmissionStatus value);
QString rawValue(RejectionReason value);

// Every case in declaration order.
template <typename E>
const std::vector<E>& allCases();
template <>
const std::vector<LumaveilResolution>& allCases<LumaveilResolution>();
template <>
const std::vector<LumaveilFormat>& allCases<LumaveilFormat>();
template <>
const std::vector<LumaveilInterest>& allCases<LumaveilInterest>();
template <>
const std::vector<LumaveilCategory>& allCases<LumaveilCategory>();
template <>
const std::vector<ContentRating>& allCases<ContentRating>();
template <>
const std::vector<MotionLevel>& allCases<MotionLevel>();
template <>
const std::vector<LayoutMode>& allCases<LayoutMode>();
template <>
const std::vector<SubmissionStatus>& allCases<SubmissionStatus>();
template <>
const std::vector<RejectionReason>& allCases<RejectionReason>();

// The case whose raw value equals `text` exactly, or nothing.
template <typename E>
std::optional<E> fromRawValue(const QString& text)
{
    for (E value : allCases<E>()) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}

struct PixelDimensions {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const PixelDimensions&) const = default;
};

struct AspectRatioRange {
    double min = 0;
    double max = 0;
    bool operator==(const AspectRatioRange&) const = default;
};

namespace Resolution {
QString identifier(LumaveilResolution value);
QString shortName(LumaveilResolution value);
QString tooltip(LumaveilResolution value);
QString symbol(LumaveilResolution value);
PixelDimensions minDimensions(LumaveilResolution value);
// The tier of a pixel size, decided by its smaller side.
std::optional<LumaveilResolution> category(std::int64_t width, std::int64_t height);
// True when the smaller side reaches the tier's minimum height.
bool matches(LumaveilResolution value, std::int64_t width, std::int64_t height);
} // namespace Resolution

namespace Format {
inline constexpr double ultrawideThreshold = 2.2;
QString identifier(LumaveilFormat value);
QString tooltip(LumaveilFormat value);
QString symbol(LumaveilFormat value);
AspectRatioRange aspectRatioRange(LumaveilFormat value);
LumaveilFormat category(double aspectRatio);
std::optional<LumaveilFormat> category(std::int64_t width, std::int64_t height);
} // namespace Format

QString id(LumaveilInterest value);
QString name(LumaveilInterest value);
QString symbol(LumaveilInterest value);
QString tooltip(LumaveilInterest value);

QString id(LumaveilCategory value);
QString name(LumaveilCategory value);
QString symbol(LumaveilCategory value);
QString tooltip(LumaveilCategory value);

QString localizedName(ContentRating value);
QString description(ContentRating value);

QString displayName(MotionLevel value);
MotionLevel motionLevelFromScore(double score);

QString localizedName(LayoutMode value);

QString title(RejectionReason value);
QString description(RejectionReason value);
QString suggestion(RejectionReason value);

// Coded forms: a single text holding the raw value. Decoding another text, or a non-text, throws a nlohmann::json exception.
void to_json(nlohmann::json& json, ContentRating value);
void from_json(const nlohmann::json& json, ContentRating& value);
void to_json(nlohmann::json& json, LayoutMode value);
void from_json(const nlohmann::json& json, LayoutMode& value);
void to_json(nlohmann::ordered_json& json, ContentRating value);
void from_json(const nlohmann::ordered_json& json, ContentRating& value);
void to_json(nlohmann::ordered_json& json, LayoutMode value);
void from_json(const nlohmann::ordered_json& json, LayoutMode& value);

} // namespace lumaveil
