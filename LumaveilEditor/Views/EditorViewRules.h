#pragma once

// The texts and rules of the editor's views, kept apart from the views so they are tested directly.

#include <QString>
#include <QVariantList>

#include <cstdint>

namespace lumaveil::EditorViewRules {

inline constexpr std::int64_t submissionSizeLimit = 400'000'000;
inline constexpr std::int64_t passthroughSubmissionSizeLimit = 800'000'000;

// 800,000,000 bytes for a passthrough copy at a quality of 100 or more, else 400,000,000.
std::int64_t fileSizeLimit(bool isPassthrough, double compressionPercentage);
// Only while the lumaveil is to be submitted, and only above the limit.
bool exceedsSizeLimit(bool shouldPublish, std::int64_t estimatedFileSize, bool isPassthrough, double compressionPercentage);
// "Estimated file size (E MB) exceeds the L MB limit. …" while the limit is exceeded, else empty.
QString fileSizeWarning(bool shouldPublish, std::int64_t estimatedFileSize, bool isPassthrough, double compressionPercentage);

// The quality label: the whole percentage and a percent sign ("80%").
QString qualityText(double percentage);
// The slider's value: 50 … 100 in steps of 5.
double steppedQuality(double value);

// "1920×1080".
QString resolutionText(std::int64_t width, std::int64_t height);
// "%.1f fps".
QString frameRateText(double framesPerSecond);
// The source rate, else size × 8 ÷ duration, as "%.1f Mbps"; "Unknown" without either.
QString sourceBitrateText(double bitrate, std::int64_t fileSize, double duration);
// Bits per second as "%.1f Mbps".
QString bitrateText(double bitsPerSecond);
// Every duration the editor shows: whole seconds (cut, not rounded) as "m:ss", minutes not wrapped into
// hours ("62:05"); "--:--" for a time that is not finite.
QString durationText(double seconds);
// "Unknown" for an empty code.
QString codecText(const QString& codecType);
QString sourceAudioText(bool hasAudio);
QString targetAudioText(bool hasAudio, bool includeAudio);

// The line the estimate trace writes for each new estimate.
QString estimateTraceLine(std::int64_t estimatedFileSize);

} // namespace lumaveil::EditorViewRules
