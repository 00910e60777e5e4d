/*
 * Derives tier, format, ratio and size text from a record's stored fields, treating a width or
 * height below 1 as unknown where it computes from them.
 */
#include "LumaveilKit/Records/LumaveilRecord.h"

namespace lumaveil {

std::optional<LumaveilResolution> LumaveilRecord::resolutionCategory() const
{
    const auto w = width();
    const auto h = height();
    if (w < 1 || h < 1)
        return std::nullopt;
    return Resolution::category(w, h);
}

std::optional<LumaveilFormat> LumaveilRecord::formatCategory() const
{
    if (auto ratio = aspectRatio())
        return Format::category(*ratio);
    return Format::category(width(), height());
}

std::optional<double> LumaveilRecord::calculatedAspectRatio() const
{
    const auto w = width();
    const auto h = height();
    if (w < 1 || h < 1)
        return std::nullopt;
    // Both sides are converted first, since integer division would make 1920 by 1080 a ratio of 1
    // instead of about 1.78.
    return double(w) / double(h);
}

QString LumaveilRecord::resolutionDisplayName() const
{
    if (auto tier = resolutionCategory())
        return Resolution::shortName(*tier);
    // Reached without a tier, which can also happen with known dimensions.
    const auto w = width();
    const auto h = height();
    if (w < 1 || h < 1)
        return QStringLiteral("Unknown");
    return QString::number(w) + QChar(0x00D7) + QString::number(h);
}

} // namespace lumaveil
