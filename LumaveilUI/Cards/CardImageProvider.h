#pragma once

// Card artwork loaded off the UI thread: `CardImages.url(fileUrl)` gives the image URL of a local file
// (HEIC through libheif, other formats through QImageReader), `CardImages.url(fileUrl, true)` the same
// artwork cropped to fill the requested size and frosted (blurred once, when it loads),
// `CardImages.roundedUrl(fileUrl, radius)` the artwork cropped to fill the requested size exactly with its
// corners cut round (a rounded thumbnail without an offscreen layer per card). Decoded images are kept in one bounded cache per process, keyed by
// file, size and variant; a file that changed on disk is read again.

#include <QCache>
#include <QColor>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumaveil {

class CardImageCache {
public:
    static CardImageCache& shared();
    explicit CardImageCache(qsizetype maxBytes);

    // The decoded image of a local file at the given size (aspect kept, covering it; the file's own
    // size when empty); null when the file cannot be read.
    QImage image(const QString& path, QSize requestedSize, bool frosted, qreal cornerRadius = 0);
    qsizetype maxBytes() const { return m_maxBytes; }
    qsizetype totalBytes();
    void clear();

    static QImage decode(const QString& path, QSize requestedSize);
    static QImage frost(const QImage& image);
    // `image` scaled to cover `size`, cropped to it about its centre, with corners of `radius` pixels cut
    // round (antialiased, transparent outside).
    static QImage rounded(const QImage& image, QSize size, qreal radius);
    // A soft shadow for a nine-patch: a rounded rectangle of corner `radius` whose edge fades out over
    // `blur` pixels (smoothly, alpha 1 inside), at the smallest size that keeps the corners whole:
    // 2 × (radius + blur) + 2 pixels square. Tinted and dimmed by its user.
    static QImage shadow(qreal radius, qreal blur);

private:
    QMutex m_mutex;
    QCache<QString, QImage> m_images;
    qsizetype m_maxBytes = 0;
};

class CardImageProvider : public QQuickAsyncImageProvider {
public:
    static constexpr const char* providerId = "lumaveilcard";
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};

// The QML side: makes sure the engine has the provider, and gives the URLs and the placeholder colour.
class CardImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Not default-constructible, so that QML calls create() and the provider reaches every engine.
    explicit CardImages(QQmlEngine* engine);
    static CardImages* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    static void install(QQmlEngine* engine);

    // The provider URL of a local file URL; empty for an empty URL or one that is not a local file.
    Q_INVOKABLE static QUrl url(const QUrl& fileUrl, bool frosted = false);
    // The same artwork filling the Image's whole sourceSize (both sides needed) with corners of `radius`
    // pixels cut round; empty as for url().
    Q_INVOKABLE static QUrl roundedUrl(const QUrl& fileUrl, qreal radius);
    // The shared shadow nine-patch of `shadow()` (black): a BorderImage with borders of radius + blur.
    Q_INVOKABLE static QUrl shadowUrl(qreal radius, qreal blur);
    // The large thumbnail of the bundled default lumaveil (share/lumaveil/petals beside the program),
    // for galleries and fixtures; empty when it is not there.
    Q_INVOKABLE static QUrl bundledArtwork();
    // The second of the alternating content background colours.
    Q_INVOKABLE static QColor placeholderColor(bool isDark);
};

} // namespace lumaveil
