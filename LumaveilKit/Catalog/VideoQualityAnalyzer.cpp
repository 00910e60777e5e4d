/*
 * Scores how generous a video's bit rate is for its frame area and motion. motionFactor grabs
 * frames and averages what frameDifference reports for neighbouring ones, which compares them as
 * the byte lists of downsampledRGB. That motion value and the result of bitsPerPixel are the
 * inputs of qualityScore. No state is kept between calls, and input that cannot be measured ends
 * in a fallback of 0, 0.5 or nothing.
 */
#include "LumaveilKit/Catalog/VideoQualityAnalyzer.h"

#include "Platform/Media/FrameReader.h"
#include "TovraniFoundation/AppLogger.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumaveil::VideoQualityAnalyzer {

namespace {
constexpr double referenceArea = 2073600;
constexpr double baseReference = 1.1;
constexpr double motionWeight = 3.9;
constexpr double floorFraction = 0.15;
constexpr int motionSamples = 8;
constexpr int sampleSize = 64;
constexpr double motionNormaliser = 30;
constexpr double defaultMotion = 0.5;
} // namespace

// For 1920 × 1080, bpp 1 and motion 0.5 the reference is 0.5 × 3.9 + 1.1 = 3.05 and its floor
// 0.4575, so raw is 0.5425 / 2.5925 × 100 and the score 20. A bpp above the reference scores over
// 100.
std::int64_t qualityScore(std::int64_t width, std::int64_t height, double bpp, double motion)
{
    // Written as a negation so that NaN is turned away along with zero and negatives.
    if (!(bpp > 0))
        return 0;
    const double pixels = double(width) * double(height);
    // Larger frames need fewer bits per pixel: 3840 × 2160 has four times the reference area,
    // which halves the reference.
    const double scale = pixels < referenceArea ? 1.0 : std::sqrt(referenceArea / pixels);
    const double reference = (motion * motionWeight + baseReference) * scale;
    const double raw = (bpp - reference * floorFraction) / (reference - reference * floorFraction) * 100;
    // Small frames cannot reach the full score: 1280 × 720 at its reference gets 44.
    const double areaFactor = std::min(pixels / referenceArea, 1.0);
    const double score = raw >= 0 ? areaFactor * raw : 0;
    // An infinite bpp gets this far, and converting a non-finite double to an integer is
    // undefined.
    if (!std::isfinite(score))
        return 0;
    return std::int64_t(score);
}

double bitsPerPixel(std::int64_t bitrate, std::int64_t width, std::int64_t height)
{
    if (bitrate < 1 || width < 1 || height < 1)
        return 0;
    return double(bitrate) / double(width * height);
}

std::optional<std::vector<std::uint8_t>> downsampledRGB(const QImage& image, int width, int height)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    QImage surface(width, height, QImage::Format_RGB32);
    if (surface.isNull())
        return std::nullopt;
    // Pixels the image leaves transparent or undrawn count as black.
    surface.fill(0);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, width, height), image);
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(surface.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            bytes.push_back(std::uint8_t(qRed(line[x])));
            bytes.push_back(std::uint8_t(qGreen(line[x])));
            bytes.push_back(std::uint8_t(qBlue(line[x])));
        }
    }
    return bytes;
}

std::optional<double> frameDifference(const QImage& first, const QImage& second)
{
    const int w = std::min(first.width(), second.width());
    const int h = std::min(first.height(), second.height());
    if (w < 1 || h < 1)
        return std::nullopt;
    const int width = std::min(w, sampleSize);
    const int height = std::min(h, sampleSize);
    auto a = downsampledRGB(first, width, height);
    auto b = downsampledRGB(second, width, height);
    if (!a || !b)
        return std::nullopt;
    // Both lists have the same length because both images were drawn at one size.
    double sum = 0;
    for (size_t i = 0; i < a->size(); ++i)
        sum += std::abs(int((*a)[i]) - int((*b)[i]));
    return sum / double(a->size());
}

double motionFactor(const QString& videoPath)
{
    auto asset = platform::MediaAsset::fromFile(videoPath);
    double duration = 0;
    try {
        duration = asset->loadDuration();
    } catch (const std::exception&) {
        return defaultMotion;
    }
    if (!(duration > 0))
        return defaultMotion;
    std::vector<QImage> images;
    for (int i = 0; i < motionSamples; ++i) {
        // The middle of each eighth: a 16 s video is sampled at 1, 3, 5 and so on to 15 s. The
        // 0.125 is 1 / motionSamples, so change both together.
        const double seconds = duration * (i + 0.5) * 0.125;
        try {
            images.push_back(platform::grabFrame(*asset, std::round(seconds * 600) / 600, sampleSize, sampleSize));
        } catch (const std::exception& error) {
            // A failed sample is skipped, and its neighbours are then compared with each other.
            tovrani::logWarn(QStringLiteral("Motion sample at %1 s could not be read: ").arg(seconds) + tovrani::AppLogger::errorText(error));
        }
    }
    if (images.size() < 2)
        return defaultMotion;
    double total = 0;
    int pairs = 0;
    for (size_t i = 1; i < images.size(); ++i) {
        if (auto difference = frameDifference(images[i - 1], images[i])) {
            total += *difference;
            ++pairs;
        }
    }
    if (pairs == 0)
        return defaultMotion;
    // A mean difference of 15 gives 0.5; 30 or more gives 1.
    return std::min(1.0, total / pairs / motionNormaliser);
}

} // namespace lumaveil::VideoQualityAnalyzer
