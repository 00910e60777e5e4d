#include "Lumaveil/App/Playlists/PlaylistArtworkImages.h"

#include "LumaveilUI/Artwork/ArtworkBlur.h"

#include <QMutex>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QRunnable>
#include <QThreadPool>

#include <map>

namespace lumaveil::PlaylistArtwork {

namespace {

QMutex& lock()
{
    static QMutex mutex;
    return mutex;
}

std::map<quint64, QImage>& memoryImages()
{
    static std::map<quint64, QImage> images;
    return images;
}

QString encoded(const QUrl& url)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(url.toString()));
}

class Response : public QQuickImageResponse, public QRunnable {
public:
    // The engine disposes of the response when it is done with it, so the pool must not delete it
    // after run().
    Response(QString id, QSize requestedSize) : m_id(std::move(id)), m_requestedSize(requestedSize) { setAutoDelete(false); }

    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }

    void run() override
    {
        const int slash = m_id.indexOf(QLatin1Char('/'));
        const QString kind = m_id.left(slash);
        const QString rest = m_id.mid(slash + 1);
        if (kind == QLatin1String("mem")) {
            QMutexLocker locker(&lock());
            auto it = memoryImages().find(rest.toULongLong());
            if (it != memoryImages().end())
                m_image = it->second;
        } else {
            const QUrl url(QUrl::fromPercentEncoding(rest.toLatin1()));
            const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
            if (!path.isEmpty()) {
                m_image = read(path, m_requestedSize.isValid() && !m_requestedSize.isEmpty() ? m_requestedSize * 2 : QSize());
            }
        }
        // Caps the image at twice the asked size while still covering it: 4000x2000 asked at
        // 100x100 becomes 400x200. Without a usable size it stays as read.
        if (!m_image.isNull() && m_requestedSize.isValid() && !m_requestedSize.isEmpty()
            && (m_image.width() > m_requestedSize.width() * 2 || m_image.height() > m_requestedSize.height() * 2))
            m_image = m_image.scaled(m_requestedSize * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Sent for failed loads too, with a null image. The engine may take the texture and drop
        // the response from here on, so m_image must be final by now.
        Q_EMIT finished();
    }

private:
    QString m_id;
    QSize m_requestedSize;
    QImage m_image;
};

class Provider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override
    {
        auto* response = new Response(id, requestedSize);
        QThreadPool::globalInstance()->start(response);
        return response;
    }
};

} // namespace

QString source(const QUrl& url)
{
    if (url.isEmpty())
        return {};
    return QStringLiteral("image://%1/file/%2").arg(QLatin1String(providerName), encoded(url));
}

QString memorySource(const QImage& image)
{
    if (image.isNull())
        return {};
    static quint64 next = 0;
    QMutexLocker locker(&lock());
    const quint64 key = ++next;
    memoryImages()[key] = image;
    // Keys only grow, so begin() is the oldest entry: the 33rd image drops key 1, whose address
    // then loads a null image.
    while (memoryImages().size() > 32)
        memoryImages().erase(memoryImages().begin());
    return QStringLiteral("image://%1/mem/%2").arg(QLatin1String(providerName)).arg(key);
}

QImage read(const QString& path, QSize shownSize)
{
    return readArtworkImage(path, shownSize);
}

void ensureProvider(QQmlEngine* engine)
{
    if (engine && !engine->imageProvider(QLatin1String(providerName)))
        engine->addImageProvider(QLatin1String(providerName), new Provider);
}

} // namespace lumaveil::PlaylistArtwork
