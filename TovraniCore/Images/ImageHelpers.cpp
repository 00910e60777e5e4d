/*
 * Scales, generates, encodes, reads and writes images. The functions that make a bitmap first turn
 * the requested size into whole pixels and give up when that fails; placement is then computed
 * from the unrounded size. Encoding yields bytes in memory, and the file writers pass those bytes
 * on to one shared atomic write. Reading and size queries choose between the HEIC code and Qt's
 * readers by the file's suffix.
 */
#include "TovraniCore/Images/ImageHelpers.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Media/HeicImage.h"
#include "TovraniFoundation/FileURL.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovrani::Images {

namespace {

// Fractions are cut; anything that is not a positive pixel count that fits an int gives none.
std::optional<QSize> pixelSize(QSizeF size)
{
    // Cutting comes before the range check, so 0.9 counts as 0 and is refused, while 32768.5
    // becomes 32768 and still passes. NaN and infinity survive the cut and need their own test
    // before the conversion to int.
    const double width = std::trunc(size.width());
    const double height = std::trunc(size.height());
    constexpr double limit = 1 << 15;
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 || width > limit || height > limit)
        return std::nullopt;
    return QSize(int(width), int(height));
}

std::optional<QByteArray> encoded(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // An encoder that reports success but leaves no bytes counts as a failure too. A quality of −1
    // leaves the choice to the format's writer.
    if (!image.save(&buffer, format, quality) || data.isEmpty())
        return std::nullopt;
    return data;
}

void write(const std::optional<QByteArray>& data, const QString& path)
{
    if (!data)
        return;
    try {
        // Callers see FileError with the path in its message instead of the platform's own type;
        // other exceptions pass through unchanged.
        platform::writeFileAtomically(path, *data);
    } catch (const platform::FileWriteError& error) {
        throw FileError(QStringLiteral("The image could not be written to “%1”: %2").arg(path, error.localizedDescription()));
    }
}

} // namespace

QRectF resizeRect(QSizeF sourceSize, QSizeF targetSize, ResizeMode mode)
{
    const double w = sourceSize.width();
    const double h = sourceSize.height();
    const double W = targetSize.width();
    const double H = targetSize.height();
    // An empty source has no ratio to keep and would divide by zero below, so it gets the whole
    // target as in stretch mode.
    if (mode == ResizeMode::stretch || w <= 0 || h <= 0)
        return QRectF(0, 0, W, H);
    // A 400 × 200 source in a 100 × 100 target: fill takes s = 0.5 and gives 200 × 100 at x = −50,
    // which the target's edges cut; fit takes s = 0.25 and gives 100 × 50 at y = 25.
    const double s = mode == ResizeMode::aspectFill ? std::max(W / w, H / h) : std::min(W / w, H / h);
    return QRectF((W - s * w) * 0.5, (H - s * h) * 0.5, s * w, s * h);
}

std::optional<QImage> resize(const QImage& image, QSizeF targetSize, ResizeMode mode, std::optional<QColor> background)
{
    const auto size = pixelSize(targetSize);
    if (image.isNull() || !size)
        return std::nullopt;
    QImage result(*size, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return std::nullopt;
    // The pixel values are carried over as they are, so the result needs the source's colour space
    // to show the same colours.
    result.setColorSpace(image.colorSpace());
    // A new QImage holds uninitialised memory, and in fit mode the bands around the picture are
    // not drawn over.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (background)
        painter.fillRect(QRectF(0, 0, targetSize.width(), targetSize.height()), *background);
    painter.drawImage(resizeRect(image.size(), targetSize, mode), image);
    // Painting has to end before the return, which may move the image away while the painter is
    // still active on it.
    painter.end();
    return result;
}

QRectF fillingCropRect(QSizeF sourceSize, QSizeF targetSize)
{
    const double w = sourceSize.width();
    const double h = sourceSize.height();
    const double ta = targetSize.width() / targetSize.height();
    const double sa = w / h;
    // A source narrower than the target keeps its full width and loses top and bottom; otherwise
    // it keeps its height and loses the sides. For 400 × 300 into 100 × 100 the crop is 300 × 300
    // at x = 50.
    const QSizeF crop = sa < ta ? QSizeF(w, w / ta) : QSizeF(ta * h, h);
    return QRectF((w - crop.width()) * 0.5, (h - crop.height()) * 0.5, crop.width(), crop.height());
}

QImage resizeFilling(const QImage& image, QSizeF targetSize)
{
    const auto size = pixelSize(targetSize);
    if (image.isNull() || !size)
        return {};
    const QRectF crop = fillingCropRect(image.size(), targetSize);
    if (!crop.isValid())
        return {};
    QImage result(*size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, targetSize.width(), targetSize.height()), image, crop);
    painter.end();
    return result;
}

std::optional<QImage> imageFromColor(const QColor& color, QSizeF size)
{
    const auto pixels = pixelSize(size);
    if (!pixels)
        return std::nullopt;
    QImage image(*pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

std::optional<QImage> circle(const QColor& color, QSizeF size)
{
    const auto pixels = pixelSize(size);
    if (!pixels)
        return std::nullopt;
    QImage image(*pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The free pixel on each side leaves room for the soft edge: in a 10 × 10 image the ellipse
    // spans 1 to 9.
    painter.drawEllipse(QRectF(1, 1, pixels->width() - 2, pixels->height() - 2));
    painter.end();
    return image;
}

std::optional<QImage> noise(int size)
{
    const auto pixels = pixelSize(QSizeF(size, size));
    if (!pixels)
        return std::nullopt;
    // Not premultiplied, to match the plain channel values that qRgba packs below.
    QImage image(*pixels, QImage::Format_ARGB32);
    QRandomGenerator* random = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One random value drives both grey and alpha, so lighter grains are also more opaque:
            // 0.2 gives grey 5 and alpha 31.
            const double value = random->generateDouble();
            const int grey = int(std::lround(0.1 * value * 255));
            line[x] = qRgba(grey, grey, grey, int(std::lround(0.6 * value * 255)));
        }
    }
    return image;
}

std::optional<QImage> oldNoise(int size)
{
    const auto pixels = pixelSize(QSizeF(size, size));
    if (!pixels)
        return std::nullopt;
    // Random luminance toned with the monochrome default colour (0.6, 0.45, 0.3) at full intensity.
    QImage image(*pixels, QImage::Format_RGB32);
    QRandomGenerator* random = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double luminance = random->generateDouble();
            // One luminance scales all three channels, so the tint stays the same from dark to
            // light: 0.2 gives 31, 23, 15.
            line[x] =
                qRgb(int(std::lround(0.6 * luminance * 255)), int(std::lround(0.45 * luminance * 255)), int(std::lround(0.3 * luminance * 255)));
        }
    }
    return image;
}

std::optional<QByteArray> pngData(const QImage& image)
{
    return encoded(image, "PNG", -1);
}

std::optional<QByteArray> jpgData(const QImage& image, std::optional<float> compressionLevel)
{
    if (compressionLevel && !std::isfinite(*compressionLevel))
        return std::nullopt;
    // Maps 0…1 to the writer's 0…100 scale: 0.85 becomes 85 and 1.2 is held at 100. Non-finite
    // levels are turned away above because they have no meaningful integer value.
    const int quality = compressionLevel ? std::clamp(int(std::lround(double(*compressionLevel) * 100)), 0, 100) : -1;
    return encoded(image, "JPEG", quality);
}

namespace {
bool isHeic(const QString& path)
{
    // The name alone decides, in any letter case; HEIC data under another suffix goes to Qt's
    // readers.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("heic") || suffix == QLatin1String("heif");
}
} // namespace

QSize fileImageSize(const QString& path)
{
    // This is the size as stored, before any turn the file asks for, so a picture on its side
    // reports width and height swapped compared with what readFile returns.
    if (!isHeic(path))
        return QImageReader(path).size();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? platform::HeicImage::imageSize(file.readAll()) : QSize();
}

QImage readFile(const QString& path, QSize shownSize)
{
    if (isHeic(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return platform::HeicImage::decode(file.readAll(), shownSize);
    }
    QImageReader reader(path);
    // Qt ignores the stored orientation unless asked to apply it.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Some formats cannot tell their size in advance; those are read unscaled.
    if (size.isValid()) {
        // The reader scales the stored picture, before any turn the file asks for.
        const bool turns = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
        // The Rotate90 bit is also part of the 270° turn and of the mirrored quarter turns, so the
        // test covers each case that swaps the sides. A picture stored as 4000 × 3000 and shown
        // turned at 300 × 400 must be requested as 400 × 300.
        const QSize shown = turns ? shownSize.transposed() : shownSize;
        const QSize target = platform::HeicImage::coveringSize(size, shown);
        if (target != size)
            reader.setScaledSize(target);
    }
    return reader.read();
}

std::optional<QByteArray> heicData(const QImage& image, double compressionQuality, bool embedThumbnail)
{
    // This test has to come before the clamp, which would let NaN through to the encoder.
    if (!std::isfinite(compressionQuality))
        return std::nullopt;
    return platform::HeicImage::encode(image, std::clamp(compressionQuality, 0.0, 1.0),
        embedThumbnail ? platform::HeicImage::Thumbnail::embed : platform::HeicImage::Thumbnail::omit);
}

void jpgWrite(const QImage& image, const QString& path, std::optional<float> compressionLevel)
{
    // A non-finite level also ends as absent data here, so an existing file at the path stays as
    // it was.
    write(jpgData(image, compressionLevel), path);
}

void pngWrite(const QImage& image, const QString& path)
{
    write(pngData(image), path);
}

} // namespace tovrani::Images
