/*
 * Functions without state of their own that turn the editor's numbers and flags into label texts
 * and limit decisions, callable in any order. The size warning builds on the size test and both
 * take their limit from fileSizeLimit(), so the number in the text is the one that was tested
 * against.
 */
#include "LumaveilEditor/Views/EditorViewRules.h"

#include "TovraniFoundation/Formatters.h"

#include <algorithm>
#include <cmath>

namespace lumaveil::EditorViewRules {

std::int64_t fileSizeLimit(bool isPassthrough, double compressionPercentage)
{
    // Both conditions must hold: a passthrough copy at 95 gets the lower limit.
    return isPassthrough && compressionPercentage >= 100 ? passthroughSubmissionSizeLimit : submissionSizeLimit;
}

bool exceedsSizeLimit(bool shouldPublish, std::int64_t estimatedFileSize, bool isPassthrough, double compressionPercentage)
{
    // The comparison is strict, so an estimate of exactly 400,000,000 bytes still passes the lower
    // limit.
    return shouldPublish && estimatedFileSize > fileSizeLimit(isPassthrough, compressionPercentage);
}

QString fileSizeWarning(bool shouldPublish, std::int64_t estimatedFileSize, bool isPassthrough, double compressionPercentage)
{
    if (!exceedsSizeLimit(shouldPublish, estimatedFileSize, isPassthrough, compressionPercentage))
        return {};
    const std::int64_t limit = fileSizeLimit(isPassthrough, compressionPercentage);
    // Integer division cuts to whole megabytes of 1,000,000 bytes, so an estimate of 400,900,000
    // bytes reads as 400 MB beside a 400 MB limit.
    return QStringLiteral("Estimated file size (%1 MB) exceeds the %2 MB limit. Try lowering the quality or trimming the video.")
        .arg(estimatedFileSize / 1'000'000)
        .arg(limit / 1'000'000);
}

QString qualityText(double percentage)
{
    // Cut, not rounded: 79.9 reads "79%". Converting a non-finite value to an integer would be
    // undefined, so it becomes 0 first.
    const double whole = std::isfinite(percentage) ? std::trunc(percentage) : 0.0;
    return QString::number(static_cast<long long>(whole)) + QLatin1Char('%');
}

double steppedQuality(double value)
{
    if (!std::isfinite(value))
        return 100;
    // 82.4 / 5 is 16.48, rounds to 16 and gives 80, while 82.5 gives 85. A value of 30 stays 30
    // here and is then raised to 50.
    const double stepped = std::round(value / 5.0) * 5.0;
    return std::clamp(stepped, 50.0, 100.0);
}

QString resolutionText(std::int64_t width, std::int64_t height)
{
    return QString::number(width) + QChar(0x00D7) + QString::number(height);
}

QString frameRateText(double framesPerSecond)
{
    return QString::asprintf("%.1f fps", std::isfinite(framesPerSecond) ? framesPerSecond : 0.0);
}

QString bitrateText(double bitsPerSecond)
{
    return QString::asprintf("%.1f Mbps", std::isfinite(bitsPerSecond) ? bitsPerSecond / 1'000'000.0 : 0.0);
}

QString sourceBitrateText(double bitrate, std::int64_t fileSize, double duration)
{
    if (bitrate > 0)
        return bitrateText(bitrate);
    // Bytes become bits: 10,000,000 bytes over 20 s are 4,000,000 bits per second, shown as "4.0
    // Mbps". The check on the duration also keeps the division away from zero.
    if (duration > 0 && std::isfinite(duration))
        return bitrateText(double(fileSize) * 8.0 / duration);
    return QStringLiteral("Unknown");
}

QString durationText(double seconds)
{
    // Cut to whole seconds before the shared positional form sees them: 5.976 s reads 0:05, never 0:06.
    return tovrani::DateComponentsFormatter::positionalMinutesSeconds().string(std::trunc(seconds)).value_or(QStringLiteral("--:--"));
}

QString codecText(const QString& codecType)
{
    return codecType.isEmpty() ? QStringLiteral("Unknown") : codecType;
}

QString sourceAudioText(bool hasAudio)
{
    return hasAudio ? QStringLiteral("Audio") : QStringLiteral("No Audio");
}

QString targetAudioText(bool hasAudio, bool includeAudio)
{
    // Asked first, so a silent source reads "No Audio" whatever includeAudio says; "Muted" is left
    // for sound that is there but not wanted.
    if (!hasAudio)
        return QStringLiteral("No Audio");
    return includeAudio ? QStringLiteral("Audio") : QStringLiteral("Muted");
}

QString estimateTraceLine(std::int64_t estimatedFileSize)
{
    return QStringLiteral("🔍 UI received estimatedOutputFileSize change: %1 bytes (%2MB)").arg(estimatedFileSize).arg(estimatedFileSize / 1'000'000);
}

} // namespace lumaveil::EditorViewRules
