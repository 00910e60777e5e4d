#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace lumaveil {

// The counters of one catalog item, the value type of a statistics period's payload.
struct LumaveilStats {
    std::int64_t libraryCount = 0;
    std::int64_t favoritesCount = 0;

    // Each favourite counts twice; wraps rather than overflowing for counts far beyond the catalog's.
    std::int64_t popularityScore() const { return std::int64_t(std::uint64_t(libraryCount) + 2 * std::uint64_t(favoritesCount)); }
};

// Coded form: {"libraryCount", "favoritesCount"}; decoding needs both as integers.
void to_json(nlohmann::ordered_json& json, const LumaveilStats& stats);
void from_json(const nlohmann::ordered_json& json, LumaveilStats& stats);
void to_json(nlohmann::json& json, const LumaveilStats& stats);
void from_json(const nlohmann::json& json, LumaveilStats& stats);

// The two limits a video must meet to be submitted.
namespace SubmissionUploadConstraints {
inline constexpr std::int64_t maxFileSizeBytes = 400'000'000;
inline constexpr int minimumShortEdgePixels = 1080;
} // namespace SubmissionUploadConstraints

} // namespace lumaveil
