#pragma once

#include <QByteArray>
#include <QImage>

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
// The primary image of HEIC data, or its first embedded thumbnail; a null image when that cannot be
// decoded (or there is no thumbnail).
QImage decode(const QByteArray& data, Decoded which = Decoded::primary);
// The number of thumbnails the primary image carries; 0 also for undecodable data.
int thumbnailCount(const QByteArray& data);

} // namespace HeicImage
} // namespace platform
