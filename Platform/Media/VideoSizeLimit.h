#pragma once

#include <QSize>
#include <QString>

namespace platform::VideoSizeLimit {

// The largest picture of H.264 and HEVC level 6.2, the highest level: 35,651,584 luma samples, a side at
// most sqrt(8 × that). The HEVC Main10 encoder takes no more, and the in-app players refuse larger files
// (decoding one frame of 16000 × 16000 takes gigabytes).
inline constexpr qint64 maxPixelCount = 35'651'584;
inline constexpr int maxSide = 16'888;

inline bool allows(QSize size)
{
    return size.width() <= maxSide && size.height() <= maxSide && qint64(size.width()) * size.height() <= maxPixelCount;
}

// The first video stream's size as the container's header gives it (nothing is decoded; a few
// milliseconds for a local file, so call it off the main thread); invalid when unknown.
QSize probeVideoSize(const QString& path);

// "16000 × 16000 pixels is larger than 8192 × 4352 (35.7 megapixels)": why a size is refused.
QString refusalText(QSize size);

// The smallest pictures the HEVC encoder takes, for an upright size as the editor encodes it (each side
// rounded down to an even number): 16 pixels a side, and 32 when a side padded to whole 16-pixel blocks
// is longer than 4222 pixels (the pictures of level 5 and above, which need 32-pixel coding blocks).
inline constexpr int minEncodedSide = 16;
inline constexpr int minEncodedSideOfLongPictures = 32;
inline constexpr int longestSideOfShortBlocks = 4208;

bool encoderTakes(QSize size);
// Why the encoder does not take `size`: "1 × 1 pixels is smaller than …".
QString encoderRefusalText(QSize size);

} // namespace platform::VideoSizeLimit
