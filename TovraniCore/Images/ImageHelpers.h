#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace tovrani {

// How a source image is mapped onto a target size.
enum class ResizeMode {
    aspectFill, // scaled by the larger ratio, centred; what overflows is cut off equally on both sides
    aspectFit,  // scaled by the smaller ratio, centred; the free bands empty or in the background colour
    stretch,    // the whole target; the aspect ratio is not kept
};

// Image helpers. Failures give an absent result and log nothing; only the two writers throw.
namespace Images {

// Where the source of `sourceSize` is drawn inside a target of `targetSize`.
QRectF resizeRect(QSizeF sourceSize, QSizeF targetSize, ResizeMode mode);
// A new image of exactly the target pixel size (fractions cut), premultiplied ARGB in the source's
// colour space; none for a null source or a target that is not a positive, finite pixel count.
std::optional<QImage> resize(const QImage& image, QSizeF targetSize, ResizeMode mode, std::optional<QColor> background = {});

// The centred crop of a `sourceSize` image that fills `targetSize` with its aspect kept.
QRectF fillingCropRect(QSizeF sourceSize, QSizeF targetSize);
// An image of the target size showing that crop; a null image when there is nothing to draw.
QImage resizeFilling(const QImage& image, QSizeF targetSize);

// A bitmap of the size filled with the colour; none for an empty or unusable size.
std::optional<QImage> imageFromColor(const QColor& color, QSizeF size);
// A transparent bitmap with an antialiased filled ellipse inset by 1 pixel on every side.
std::optional<QImage> circle(const QColor& color, QSizeF size);
// An s × s translucent dark grain: red = green = blue = 0.1 × a random value, alpha = 0.6 × it.
std::optional<QImage> noise(int size);
// An s × s opaque monochrome noise in a warm grey tone.
std::optional<QImage> oldNoise(int size);

std::optional<QByteArray> pngData(const QImage& image);
// `compressionLevel` 0 to 1; without it, the writer's default quality.
std::optional<QByteArray> jpgData(const QImage& image, std::optional<float> compressionLevel = {});
// HEIC at `compressionQuality` (0 to 1), with an embedded thumbnail when asked.
std::optional<QByteArray> heicData(const QImage& image, double compressionQuality, bool embedThumbnail);

// An image file as shown at `shownSize` (pixels; invalid or a side of 0 for the picture's own size), read
// at no more than the size that covers it: HEIC through libheif (an embedded thumbnail when it covers),
// the rest through Qt's readers scaled while they read. Pictures past Qt's allocation limit that cannot
// be read scaled are refused (logged). Null when unreadable.
QImage readFile(const QString& path, QSize shownSize = {});
// The stored picture's size from the file's header; invalid when unreadable.
QSize fileImageSize(const QString& path);

// Write the encoded image to `path` through a temporary file renamed into place. Nothing is written,
// and nothing thrown, when the image cannot be encoded; a failing write throws FileError.
void jpgWrite(const QImage& image, const QString& path, std::optional<float> compressionLevel = {});
void pngWrite(const QImage& image, const QString& path);

} // namespace Images
} // namespace tovrani
