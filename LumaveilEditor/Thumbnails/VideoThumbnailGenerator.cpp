/*
 * Turns one moment of a video into HEIC data of a requested size. thumbnail decodes a frame only
 * when the time differs from the cached one, then scales and crops it with aspectFill and encodes
 * the result, so several sizes of one moment cost one decode.
 */
#include "LumaveilEditor/Thumbnails/VideoThumbnailGenerator.h"

#include "Platform/Media/FrameReader.h"
#include "Platform/Media/HeicImage.h"

#include "TovraniFoundation/SimpleError.h"

#include <QPainter>

#include <cmath>

namespace lumaveil {

VideoThumbnailGenerator::VideoThumbnailGenerator(platform::MediaAssetRef asset) : m_asset(std::move(asset)) {}

VideoThumbnailGenerator::VideoThumbnailGenerator(const QString& videoPath) : m_asset(platform::MediaAsset::fromFile(videoPath)) {}

QImage VideoThumbnailGenerator::aspectFill(const QImage& image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    // The larger ratio leaves no bars: 200x100 into 100x100 gives scale 1, drawn at x = -50, so 50
    // pixels are cut from each side.
    const double scale = std::max(double(size.width()) / image.width(), double(size.height()) / image.height());
    const double drawnWidth = image.width() * scale;
    const double drawnHeight = image.height() * scale;
    QImage result(size, QImage::Format_RGB888);
    if (result.isNull())
        return {};
    result.fill(Qt::black);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF((size.width() - drawnWidth) / 2, (size.height() - drawnHeight) / 2, drawnWidth, drawnHeight), image);
    return result;
}

QByteArray VideoThumbnailGenerator::thumbnail(double seconds, QSizeF size, double compressionQuality)
{
    // Times are compared exactly. A null image is cached too, so asking again for that time throws
    // without another decode.
    if (!m_assetImage || m_assetImage->seconds != seconds) {
        QImage grabbed = platform::grabFrame(*m_asset, seconds);
        ++m_decodeCount;
        m_assetImage = CachedImage{seconds, std::move(grabbed)};
    }
    if (m_assetImage->image.isNull())
        throw tovrani::SimpleError::error(QStringLiteral("Invalid asset image"));
    // A side that rounds to 0 makes aspectFill return null, which ends in the resize error.
    const QSize target(int(std::lround(size.width())), int(std::lround(size.height())));
    const QImage scaled = aspectFill(m_assetImage->image, target);
    if (scaled.isNull())
        throw tovrani::SimpleError::error(QStringLiteral("Unable to resize thumbnail image"));
    auto heic = platform::HeicImage::encode(scaled, compressionQuality);
    if (!heic)
        throw tovrani::SimpleError::error(QStringLiteral("Failed to generate HEIC thumbnail"));
    return *heic;
}

} // namespace lumaveil
