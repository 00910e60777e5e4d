#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace platform {

// HEIC still images through libheif.
namespace HeicImage {

// Longest edge of an embedded thumbnail, in pixels. An image that already fits gets none.
inline constexpr int thumbnailMaxPixelSize = 256;

enum class Thumbnail { omit, embed };
enum class Decoded { primary, thumbnail };

// The image as HEIC at `quality` (0 to 1), with a scaled-down thumbnail of the same quality when
// asked; nothing when encoding fails.
std::optional<QByteArray> encode(const QImage& image, double quality, Thumbnail thumbnail = Thumbnail::omit);
// Pixels past which a primary image is not decoded: Qt's image reader allocation limit
// (`QImageReader::allocationLimit()`, 128 MB by default) at 4 bytes a pixel; 0 for no limit.
qint64 maxPixelCount();
// The primary image's size from the file's header (nothing is decoded); invalid for undecodable data.
QSize imageSize(const QByteArray& data);
// The primary image of HEIC data, or its first embedded thumbnail; a null image when that cannot be
// decoded (or there is no thumbnail). A primary image past maxPixelCount() is refused and logged.
QImage decode(const QByteArray& data, Decoded which = Decoded::primary);
// The picture as shown at `shownSize` (pixels; a side of 0 or less leaves that side free): the smallest
// embedded thumbnail that covers it, else the primary image scaled down to cover it. A primary image past
// maxPixelCount() is refused and logged, and the largest thumbnail stands in; null when nothing decodes.
QImage decode(const QByteArray& data, QSize shownSize);
// `imageSize` scaled down (never up) to the smallest size that covers `shownSize`.
QSize coveringSize(QSize imageSize, QSize shownSize);
// The number of thumbnails the primary image carries; 0 also for undecodable data.
int thumbnailCount(const QByteArray& data);

} // namespace HeicImage
} // namespace platform
