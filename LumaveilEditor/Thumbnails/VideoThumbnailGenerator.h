#pragma once

#include "Platform/Media/MediaAsset.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <optional>

namespace lumaveil {

// Makes HEIC thumbnails of one moment of a video.
class ThumbnailGenerator {
public:
    virtual ~ThumbnailGenerator() = default;
    // HEIC data of exactly `size` pixels; throws SimpleError or the grab's MediaError.
    virtual QByteArray thumbnail(double seconds, QSizeF size, double compressionQuality) = 0;
};

// Grabs the upright frame at a time, keeps it for further sizes of the same moment, fills the target
// size (scaled by the larger ratio, centre-cropped) and encodes HEIC. Used from the main thread.
class VideoThumbnailGenerator final : public ThumbnailGenerator {
public:
    struct CachedImage {
        double seconds = 0;
        QImage image;
    };

    explicit VideoThumbnailGenerator(platform::MediaAssetRef asset);
    explicit VideoThumbnailGenerator(const QString& videoPath);

    QByteArray thumbnail(double seconds, QSizeF size, double compressionQuality) override;

    const std::optional<CachedImage>& assetImage() const { return m_assetImage; }
    // Frames decoded so far (for the cache's callers).
    int decodeCount() const { return m_decodeCount; }

    // `image` scaled to fill `size` and centre-cropped; null when it cannot be made.
    static QImage aspectFill(const QImage& image, QSize size);

private:
    platform::MediaAssetRef m_asset;
    std::optional<CachedImage> m_assetImage;
    int m_decodeCount = 0;
};

} // namespace lumaveil
