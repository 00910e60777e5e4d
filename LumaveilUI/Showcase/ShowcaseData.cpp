/*
 * Holds the one shared ShowcaseData and gives it pictures in two stages. The constructor builds
 * the content without pictures and may start scanIndex, which makes the thumbnail index away from
 * the main thread and hands it to setIndexFromScan; contentChanged then makes bindings read the
 * tiles again. A tile's path goes through imageSource into an image URL, and the provider turns
 * that back into a path and loads the picture through the shared cache.
 */
#include "LumaveilUI/Showcase/ShowcaseData.h"

#include "LumaveilUI/Showcase/ShowcaseImageCache.h"
#include "LumaveilUI/Showcase/ShowcaseLayout.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/FileURL.h"

#include <QQuickAsyncImageProvider>
#include <QQuickTextureFactory>
#include <QTimer>
#include <QUrl>

namespace lumaveil::showcase {

namespace {

QStringList& testRoots()
{
    static QStringList roots;
    return roots;
}

class ShowcaseImageResponse : public QQuickImageResponse {
public:
    // Called on the image reader's thread, never the main one: the decode (or the cache) answers there,
    // and the answer is announced once the reader listens.
    ShowcaseImageResponse(const QString& path, QSize requested)
    {
        QImage image = ImageCache::shared().load(path);
        // An unset or empty requested size keeps the picture as loaded. Expanding fills the
        // requested size and may exceed it on one side: 1600 by 900 asked for at 400 by 400
        // becomes 711 by 400.
        if (!image.isNull() && requested.isValid() && !requested.isEmpty())
            image = image.scaled(requested, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        m_image = image;
        QTimer::singleShot(0, this, [this] { Q_EMIT finished(); });
    }
    QQuickTextureFactory* textureFactory() const override
    {
        return m_image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_image.isNull() ? QStringLiteral("The picture could not be read.") : QString(); }

private:
    QImage m_image;
};

class ShowcaseImageProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override
    {
        return new ShowcaseImageResponse(QUrl::fromPercentEncoding(id.toUtf8()), requestedSize);
    }
};

tovrani::Task<> scanIndex(ShowcaseData* data, QStringList roots)
{
    // The work is named: a temporary lambda capturing a parameter of this coroutine inside the co_await
    // had that parameter destroyed twice (GCC 12).
    auto scan = [roots] { return makeThumbnailIndex(roots); };
    QHash<QString, QString> index = co_await tovrani::offMain(std::move(scan));
    data->setIndexFromScan(std::move(index));
}

} // namespace

ShowcaseData& ShowcaseData::shared()
{
    // Never deleted, so the raw pointer given to scanIndex stays valid however late the scan ends.
    static ShowcaseData* data = new ShowcaseData(true);
    return *data;
}

ShowcaseData* ShowcaseData::create(QQmlEngine* engine, QJSEngine*)
{
    // The engine takes ownership of the provider; the check keeps a later call on the same engine
    // from replacing one already in use.
    if (engine && !engine->imageProvider(QStringLiteral("lumaveilshowcase")))
        engine->addImageProvider(QStringLiteral("lumaveilshowcase"), new ShowcaseImageProvider);
    ShowcaseData* data = &shared();
    // The shared object outlives the engine, so QML must not delete it.
    QQmlEngine::setObjectOwnership(data, QQmlEngine::CppOwnership);
    return data;
}

void ShowcaseData::setRootsForTesting(const QStringList& roots)
{
    testRoots() = roots;
}

ShowcaseData::ShowcaseData(bool scan) : m_content(makeSampleContent({}))
{
    if (!scan)
        return;
    const QStringList roots = testRoots().isEmpty() ? thumbnailRoots(tovrani::FileURL::userCacheDirectory().toLocalFile()) : testRoots();
    tovrani::spawn(scanIndex(this, roots), QStringLiteral("Showcase thumbnail index"));
}

void ShowcaseData::setIndexFromScan(QHash<QString, QString> index)
{
    m_index = std::move(index);
    m_indexReady = true;
    // The properties share one change signal, so the index, the flag and the pictures must all be
    // in place before it is emitted.
    resolveImages(m_content, [this](const QString& id) -> std::optional<QString> {
        const auto it = m_index.constFind(id);
        return it == m_index.constEnd() ? std::nullopt : std::optional<QString>(*it);
    });
    Q_EMIT contentChanged();
}

QVariantList ShowcaseData::heroItems() const
{
    QVariantList list;
    for (const Card& c : m_content.heroItems)
        list << toVariant(c);
    return list;
}

QVariantList ShowcaseData::collections() const
{
    QVariantList list;
    for (const Collection& c : m_content.collections)
        list << toVariant(c);
    return list;
}

QVariantList ShowcaseData::blocks() const
{
    QVariantList list;
    for (const Block& b : m_content.blocks)
        list << toVariant(b);
    return list;
}

QVariantMap ShowcaseData::utilitySection() const
{
    return toVariant(m_content.utilitySection);
}

QString ShowcaseData::imageSource(const QString& path) const
{
    if (path.isEmpty())
        return {};
    // Slashes are encoded too, so the whole path forms one segment after the provider's name:
    // /tmp/a b.png becomes %2Ftmp%2Fa%20b.png.
    return QStringLiteral("image://lumaveilshowcase/") + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

double ShowcaseData::cardScale(double pageWidth) const
{
    // The qualifier picks the namespace function; the bare name would find this member and call
    // itself without end.
    return showcase::cardScale(pageWidth);
}
double ShowcaseData::heroCardScale(double pageWidth) const
{
    return showcase::heroCardScale(pageWidth);
}

} // namespace lumaveil::showcase
