#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace lumaveil {

// Description of an encoded video.
struct VideoInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    double duration = 0;
    std::int64_t fileSize = 0;
    std::int64_t bitrate = 0;

    bool operator==(const VideoInfo&) const = default;
};

// Coded form: {"width", "height", "duration", "fileSize", "bitrate"}; decoding needs all five.
void to_json(nlohmann::ordered_json& json, const VideoInfo& info);
void from_json(const nlohmann::ordered_json& json, VideoInfo& info);
void to_json(nlohmann::json& json, const VideoInfo& info);
void from_json(const nlohmann::json& json, VideoInfo& info);

} // namespace lumaveil
