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

} // namespace platform::VideoSizeLimit
