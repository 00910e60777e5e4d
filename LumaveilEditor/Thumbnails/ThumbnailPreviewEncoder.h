#pragma once

#include "LumaveilEditor/Encoding/EncodingModels.h"

#include "Platform/Media/MediaAsset.h"

#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Publisher.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

// Makes the short silent preview clips of a lumaveil: a 5 s (small) or 8 s (large) window from the
// thumbnail time, at a reduced frame rate, filling exactly the requested size, as 10-bit HEVC.
class ThumbnailPreviewEncoder {
public:
    using EventHandler = std::function<void(const EncodingEvent&)>;

    // Frame rate, upright render size and orientation of a preview composition.
    struct VideoComposition {
        int frameRate = 0;
        int renderWidth = 0;
        int renderHeight = 0;
    };

    ThumbnailPreviewEncoder();
    ~ThumbnailPreviewEncoder();

    const double smallPreviewDuration = 5.0;
    const double largePreviewDuration = 8.0;
    const double compressionPercentage = 40.0;

    tovrani::Published<bool> isEncoding{false};
    tovrani::Published<double> progress{0};
    tovrani::Published<ErrorRef> error;

    std::optional<QString> outputURL;
    platform::MediaAssetRef asset;
    platform::MediaAssetRef composition;
    std::optional<VideoComposition> videoComposition;

    // One clip of `source` from `thumbnailTime` into `outputPath`. Throws the failure after a `failed`
    // event; `completed` follows success.
    tovrani::Task<> exportThumbnailPreview(
        platform::MediaAssetRef source, double thumbnailTime, QString outputPath, QSize size, bool isLargePreview, EventHandler onEvent);

    tovrani::Task<platform::MediaTimeRange> previewTimeRange(platform::MediaAssetRef source, double thumbnailTime, bool isLargePreview);
    tovrani::Task<std::pair<platform::MediaAssetRef, VideoComposition>> createPreviewComposition(
        platform::MediaAssetRef source, platform::MediaTimeRange range, bool isLargePreview);
    tovrani::Task<> exportPreview(QSize size, bool isLargePreview, EventHandler onEvent);

    void setEncoderPreset(QString preset) { m_preset = std::move(preset); }

    // The window for a source of `total` seconds.
    static platform::MediaTimeRange previewWindow(double total, double thumbnailTime, double length);
    // Average bit rate for a source track rate: 40 %, capped at 400 kbit/s (small) or 3.84 Mbit/s (large).
    static long long previewBitRate(double sourceRate, bool isLargePreview);

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QString m_preset = QStringLiteral("fast");
};

} // namespace lumaveil
