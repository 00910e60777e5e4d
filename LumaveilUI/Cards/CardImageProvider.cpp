/*
 * Builds image URLs for card artwork and shadows, and serves the pictures behind them. CardImages
 * writes a variant prefix, a radius where needed and the encoded file path into the URL;
 * requestImageResponse takes that id apart and lets a pool thread ask the shared CardImageCache
 * for the picture. On a miss the cache decodes the file, frosts or rounds it and keeps the result
 * within a byte budget. Shadows use neither the cache nor the pool. The URL functions and the
 * parsing in requestImageResponse share one format and have to change together.
 */
#include "LumaveilUI/Cards/CardImageProvider.h"

#include "LumaveilUI/Cards/AsyncImageResponse.h"

#include "TovraniCore/Images/ImageHelpers.h"
#include "TovraniFoundation/Bundle.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace lumaveil {

namespace {

// Base64 in its URL alphabet holds no slash, percent sign or padding, so the path passes through a
// URL unchanged and cannot be mistaken for a separator. For example "/a" becomes "L2E".
QString encodePath(const QString& path)
{
    return QString::fromLatin1(path.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString decodePath(const QString& encoded)
{
    // Missing padding is accepted. Characters outside the alphabet are skipped rather than
    // reported, so a malformed id yields some other string, and image() then finds out whether
    // that names a file.
    return QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1(), QByteArray::Base64UrlEncoding));
}

using CardImageResponse = AsyncImageResponse;

} // namespace

CardImageCache& CardImageCache::shared()
{
    // The budget counts decoded pixels, not file sizes: at four bytes per pixel a 512 × 512 image
    // costs 1 MiB, so 96 of them fit.
    static CardImageCache cache(96 * 1024 * 1024);
    return cache;
}

CardImageCache::CardImageCache(qsizetype maxBytes) : m_maxBytes(maxBytes)
{
    m_images.setMaxCost(maxBytes);
}

qsizetype CardImageCache::totalBytes()
{
    // Pool threads insert while others read, so even this count needs the lock.
    QMutexLocker locker(&m_mutex);
    return m_images.totalCost();
}

void CardImageCache::clear()
{
    QMutexLocker locker(&m_mutex);
    m_images.clear();
}

QImage CardImageCache::decode(const QString& path, QSize requestedSize)
{
    // Read at the card's size: a small card takes the embedded HEIC thumbnail, nothing decodes whole past Qt's limit.
    return tovrani::Images::readFile(path, requestedSize);
}

QImage CardImageCache::frost(const QImage& image)
{
    if (image.isNull())
        return image;
    // A box blur by scaling down and back up, smoothly: cheap, once per image.
    const QSize small(std::max(1, image.width() / 12), std::max(1, image.height() / 12));
    const QImage reduced =
        image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(std::max(1, small.width() * 3), std::max(1, small.height() * 3), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return reduced.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage CardImageCache::rounded(const QImage& image, QSize size, qreal radius)
{
    if (image.isNull() || size.isEmpty())
        return image;
    // Scaled until both sides cover the target, then centred: a 400 × 200 image for a 100 × 100
    // target becomes 200 × 100 with an offset of 50 columns.
    const QImage covering = image.size() == size ? image : image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint offset((covering.width() - size.width()) / 2, (covering.height() - size.height()) / 2);
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(covering));
    // Moves the texture so that the pixel at the offset lands on the top left corner. The covering
    // image is at least as large as the target, so the brush does not repeat within it.
    painter.setBrushOrigin(-offset);
    QPainterPath shape;
    // A radius above half the shorter side is cut down to it: 80 on a 100 × 60 target becomes 30.
    const qreal corner = std::clamp(radius, 0.0, std::min(size.width(), size.height()) / 2.0);
    shape.addRoundedRect(QRectF(QPointF(), QSizeF(size)), corner, corner);
    painter.drawPath(shape);
    // Painting has to be finished before the image is handed out, while the painter object still
    // exists.
    painter.end();
    return result;
}

QImage CardImageCache::shadow(qreal radius, qreal blur)
{
    radius = std::max(0.0, radius);
    // The fade divides by blur below, so it must stay above zero.
    blur = std::max(0.5, blur);
    // With radius 12 and blur 8 the side is 42: two borders of 20 and a middle of 2 for the
    // nine-patch to stretch. The two spare pixels also keep inner at least 1 above radius.
    const int side = int(std::ceil(2 * (radius + blur))) + 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    const double half = side / 2.0;
    const double inner = half - blur; // half the side of the rounded rectangle the fade starts at
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // Distance outside the rounded rectangle (negative inside).
            const double px = std::abs(x + 0.5 - half) - (inner - radius);
            const double py = std::abs(y + 0.5 - half) - (inner - radius);
            // Signed distance to the rounded rectangle: the hypot part counts beyond the straight
            // edges and around the corners, the min part gives the negative depth inside.
            const double outside = std::hypot(std::max(px, 0.0), std::max(py, 0.0)) + std::min(std::max(px, py), 0.0) - radius;
            const double t = std::clamp(1.0 - outside / blur, 0.0, 1.0);
            // Smoothstep, so the fade has no visible kink at either end. Halfway out t is 0.5 and
            // alpha comes to 128.
            const int alpha = int(std::lround(255 * t * t * (3 - 2 * t)));
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
    return image;
}

QImage CardImageCache::image(const QString& path, QSize requestedSize, bool frosted, qreal cornerRadius)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    // Rounding needs the whole size to fill.
    const bool rounds = cornerRadius > 0 && requestedSize.isValid() && !requestedSize.isEmpty();
    // The modification time and file size make a changed file miss the cache. Its older entry is
    // not removed here; it stays until evicted or cleared.
    const QString key = QStringLiteral("%1|%2|%3x%4|%5|%6|%7")
                            .arg(path)
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(requestedSize.width())
                            .arg(requestedSize.height())
                            .arg(frosted ? 1 : 0)
                            .arg(info.size())
                            .arg(rounds ? cornerRadius : 0);
    {
        // Held for the lookup only, so a slow decode does not block other threads. Two threads
        // missing on the same key both decode, and the later insert replaces the earlier one. The
        // image is returned by value because an eviction may delete the cached object once the
        // lock is released.
        QMutexLocker locker(&m_mutex);
        if (const QImage* cached = m_images.object(key))
            return *cached;
    }
    QImage decoded = decode(path, requestedSize);
    if (frosted) {
        // Frost only what a frame of the asked size shows: edges cropped away would bleed into it.
        if (!decoded.isNull() && requestedSize.isValid() && !requestedSize.isEmpty() && decoded.size() != requestedSize) {
            const QImage covering = decoded.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // A 300 × 400 image asked for at 150 × 100 is scaled to 150 × 200 and loses 50 rows at
            // the top and at the bottom.
            const QPoint offset((covering.width() - requestedSize.width()) / 2, (covering.height() - requestedSize.height()) / 2);
            decoded = covering.copy(QRect(offset, requestedSize));
        }
        decoded = frost(decoded);
    }
    // Comes after the frosting, which would otherwise blur the cut corners.
    if (rounds)
        decoded = rounded(decoded, requestedSize, cornerRadius);
    // A failed read is not stored, so the next request tries the file again.
    if (decoded.isNull())
        return decoded;
    const qsizetype cost = std::max<qsizetype>(1, decoded.sizeInBytes());
    QMutexLocker locker(&m_mutex);
    // An image larger than the whole budget is returned without being cached. The cache owns the
    // heap copy, which shares its pixels with the returned image.
    if (cost <= m_maxBytes)
        m_images.insert(key, new QImage(decoded), cost);
    return decoded;
}

QQuickImageResponse* CardImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    auto* response = new CardImageResponse;
    if (id.startsWith(QLatin1String("shadow/"))) {
        // "shadow/<radius>/<blur>": made at once, small.
        const QStringList parts = id.mid(7).split(QLatin1Char('/'));
        // Missing parts read as 0, so "shadow/12" gives a radius of 12 and the smallest blur that
        // shadow() allows.
        const QImage image = CardImageCache::shadow(parts.value(0).toDouble(), parts.value(1).toDouble());
        // Queued, so that the response is returned to the caller before it finishes.
        QMetaObject::invokeMethod(
            response, [response, image] { response->finish(image, {}); }, Qt::QueuedConnection);
        return response;
    }
    const bool frosted = id.startsWith(QLatin1String("frosted/"));
    // "rounded/<radius>/<path>"
    qreal radius = 0;
    // An id without a known prefix is taken as the encoded path itself.
    QString encoded = frosted ? id.mid(8) : id.startsWith(QLatin1String("plain/")) ? id.mid(6) : id;
    if (id.startsWith(QLatin1String("rounded/"))) {
        const QString rest = id.mid(8);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        // "rounded/12.00/L2E" gives radius 12 and the encoded path "L2E"; with no second slash the
        // rest is read as a path and nothing is rounded.
        radius = slash > 0 ? rest.left(slash).toDouble() : 0;
        encoded = slash > 0 ? rest.mid(slash + 1) : rest;
    }
    const QString path = decodePath(encoded);
    const auto cancelled = response->cancelled();
    // The response may be destroyed before the job ends, so the worker holds it only weakly.
    QPointer<CardImageResponse> target(response);
    QThreadPool::globalInstance()->start([path, requestedSize, frosted, radius, cancelled, target] {
        // The flag is read before the decode to save the work, and again afterwards for delivery;
        // a decode already running is not interrupted.
        QImage image = cancelled->load() ? QImage() : CardImageCache::shared().image(path, requestedSize, frosted, radius);
        AsyncImageResponse::deliver(target, std::move(image), path, cancelled->load());
    });
    return response;
}

CardImages::CardImages(QQmlEngine* engine) : QObject(engine)
{
    install(engine);
}

CardImages* CardImages::create(QQmlEngine* engine, QJSEngine*)
{
    return new CardImages(engine);
}

void CardImages::install(QQmlEngine* engine)
{
    // The engine takes ownership of the provider. An engine that already has one under this id
    // keeps it, so repeated calls are harmless.
    if (engine && !engine->imageProvider(QLatin1String(CardImageProvider::providerId)))
        engine->addImageProvider(QLatin1String(CardImageProvider::providerId), new CardImageProvider);
}

QUrl CardImages::url(const QUrl& fileUrl, bool frosted)
{
    if (fileUrl.isEmpty() || !fileUrl.isLocalFile())
        return {};
    return QUrl(QStringLiteral("image://%1/%2%3")
                    .arg(QLatin1String(CardImageProvider::providerId), frosted ? QStringLiteral("frosted/") : QStringLiteral("plain/"),
                        encodePath(fileUrl.toLocalFile())));
}

QUrl CardImages::roundedUrl(const QUrl& fileUrl, qreal radius)
{
    if (fileUrl.isEmpty() || !fileUrl.isLocalFile())
        return {};
    return QUrl(
        QStringLiteral("image://%1/rounded/%2/%3")
            .arg(QLatin1String(CardImageProvider::providerId), QString::number(std::max(0.0, radius), 'f', 2), encodePath(fileUrl.toLocalFile())));
}

QUrl CardImages::shadowUrl(qreal radius, qreal blur)
{
    // Uses the same lower limits as shadow(), so values below them lead to one URL instead of
    // several for the same picture.
    return QUrl(QStringLiteral("image://%1/shadow/%2/%3")
                    .arg(QLatin1String(CardImageProvider::providerId), QString::number(std::max(0.0, radius), 'f', 2),
                        QString::number(std::max(0.5, blur), 'f', 2)));
}

QUrl CardImages::bundledArtwork()
{
    const QDir folder(tovrani::Bundle::main().resourceDirectory() + QStringLiteral("/petals"));
    // Sorted by name, so the pick does not depend on the order in which the file system lists the
    // folder.
    const QStringList found = folder.entryList({QStringLiteral("*-large.heic")}, QDir::Files, QDir::Name);
    return found.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder.filePath(found.constFirst()));
}

QColor CardImages::placeholderColor(bool isDark)
{
    // The dark colour is translucent white and takes on what lies behind it; the light one is
    // opaque.
    return isDark ? QColor::fromRgbF(1, 1, 1, 0.05f) : QColor::fromRgbF(0.957f, 0.961f, 0.961f, 1);
}

} // namespace lumaveil
