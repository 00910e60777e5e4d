#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace platform {

// HEIC still images through libheif.
namespace HeicImage {

// The image as HEIC at `quality` (0 to 1), without an embedded thumbnail; nothing when encoding fails.
std::optional<QByteArray> encode(const QImage& image, double quality);
// The primary image of HEIC data; a null image when it cannot be decoded.
QImage decode(const QByteArray& data);

} // namespace HeicImage
} // namespace platform
