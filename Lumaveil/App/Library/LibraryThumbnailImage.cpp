/*
 * Turns a local image file into a finished tile picture, off the UI thread. source() registers the
 * provider and packs scale, modification time and path into an image URL; when that URL is loaded,
 * the provider unpacks them, decodes and renders on the global thread pool, and delivers the
 * result to the response. The id built in source() and the parsing in requestImageResponse() must
 * change together.
 */
#include "Lumaveil/App/Library/LibraryThumbnailImage.h"

#include "LumaveilUI/Cards/AsyncImageResponse.h"
#include "LumaveilUI/Cards/CardImageProvider.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <memory>

namespace lumaveil::LibraryThumbnailImage {

namespace {

constexpr const char* providerName = "librarythumbnail";

using Response = AsyncImageResponse;

// The id: "<scale × 100>/<modification time>/<path, base64url>".
class Provider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override
    {
        auto* response = new Response;
        const QStringList parts = id.split(QLatin1Char('/'));
        // The scale travels as hundredths, so "200" gives 2.0. base64url has no slash, so a
        // well-formed id splits into exactly three parts; any other count leaves the path empty
        // and yields a null image. The middle part is not read: it only makes the URL differ when
        // the file changes.
        const double scale = parts.size() == 3 ? std::max(1, parts[0].toInt()) / 100.0 : 1.0;
        const QString path =
            parts.size() == 3 ? QString::fromUtf8(QByteArray::fromBase64(parts[2].toLatin1(), QByteArray::Base64UrlEncoding)) : QString();
        // The worker holds the flag itself and only a guarded pointer to the response, which may
        // be deleted while the work is still queued or running.
        const auto cancelled = response->cancelled();
        QPointer<Response> target(response);
        QThreadPool::globalInstance()->start([path, requestedSize, scale, cancelled, target] {
            QImage image;
            if (!cancelled->load() && !path.isEmpty()) {
                const QImage decoded = CardImageCache::decode(path, requestedSize);
                image = render(decoded, requestedSize.isEmpty() ? decoded.size() : requestedSize, scale);
            }
            // Reached on every path, also when cancelled or without a path, so that the response
            // is answered, if need be with a null image.
            AsyncImageResponse::deliver(target, std::move(image), path, cancelled->load());
        });
        return response;
    }
};

} // namespace

QImage render(const QImage& decoded, QSize size, double scale)
{
    if (decoded.isNull() || size.isEmpty())
        return {};
    // The larger ratio covers both sides: 400 × 300 into 160 × 100 gives 0.4 and 0.33, so 0.4 and
    // a drawn size of 160 × 120. Taking off 0.01 before rounding up stops a tiny floating-point
    // excess from adding a pixel.
    const double fill = std::max(double(size.width()) / decoded.width(), double(size.height()) / decoded.height());
    const QSize drawn(std::max(size.width(), int(std::ceil(decoded.width() * fill - 0.01))),
        std::max(size.height(), int(std::ceil(decoded.height() * fill - 0.01))));
    const QImage scaled = drawn == decoded.size() ? decoded : decoded.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(QPointF(0, 0), QSizeF(size));
    const double radius = cornerRadius * scale;
    QPainterPath rounded;
    rounded.addRoundedRect(frame, radius, radius);
    // The image centred in the frame, cut to the rounded frame with antialiased edges.
    QBrush brush(scaled);
    // The offsets are zero or negative, here 0 and -10, and whole pixels, so the image is not
    // resampled again. As it covers the frame, the brush's repeat never shows.
    brush.setTransform(
        QTransform::fromTranslate(std::floor((size.width() - drawn.width()) / 2.0), std::floor((size.height() - drawn.height()) / 2.0)));
    painter.fillPath(rounded, brush);
    // The hairline light border, half a point wide, inside the frame.
    const double line = 0.5 * scale;
    // A stroke is centred on its path, so the path moves in by half the line: at scale 2 the line
    // is 1 pixel, the inset 0.5 and the radius 11.5.
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(line / 2, line / 2, -line / 2, -line / 2), radius - line / 2, radius - line / 2);
    painter.strokePath(border, QPen(QColor(255, 255, 255, 31), line));
    return out;
}

QUrl source(QQmlEngine* engine, const QUrl& fileUrl, double scale)
{
    if (fileUrl.isEmpty() || !fileUrl.isLocalFile())
        return {};
    // Registered once per engine, which then owns the provider. With a null engine the URL is
    // still built.
    if (engine && !engine->imageProvider(QLatin1String(providerName)))
        engine->addImageProvider(QLatin1String(providerName), new Provider);
    const QString path = fileUrl.toLocalFile();
    const qint64 modified = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    // Scales below 1 count as 1, and 1.25 becomes 125.
    return QUrl(QStringLiteral("image://%1/%2/%3/%4")
                    .arg(QLatin1String(providerName))
                    .arg(std::lround(std::max(1.0, scale) * 100))
                    .arg(modified)
                    .arg(QString::fromLatin1(path.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))));
}

} // namespace lumaveil::LibraryThumbnailImage
