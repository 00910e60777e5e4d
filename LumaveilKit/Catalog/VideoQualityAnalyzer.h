#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumaveil {

// Rates how well a video's bit rate suits its size and motion, as one integer (100 at the reference).
namespace VideoQualityAnalyzer {

std::int64_t qualityScore(std::int64_t width, std::int64_t height, double bitsPerPixel, double motionFactor);
double bitsPerPixel(std::int64_t bitrate, std::int64_t width, std::int64_t height);
// How much eight frames spread over the video differ, 0 to 1; 0.5 when it cannot be measured. Blocking:
// it decodes eight small frames.
double motionFactor(const QString& videoPath);
// The name the editor's publish gate uses.
inline double analyzeMotion(const QString& videoPath)
{
    return motionFactor(videoPath);
}
// Mean absolute difference of the colour channels at a common size of at most 64 × 64 (0 to 255).
std::optional<double> frameDifference(const QImage& first, const QImage& second);
// Red, green and blue bytes of the image drawn at width × height, row by row.
std::optional<std::vector<std::uint8_t>> downsampledRGB(const QImage& image, int width, int height);

} // namespace VideoQualityAnalyzer
} // namespace lumaveil
