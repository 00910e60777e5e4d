#include "LumaveilUI/Artwork/BlurredArtworkItem.h"

#include "LumaveilUI/Artwork/ArtworkBlur.h"

#include <QQuickWindow>
#include <QRunnable>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSGTextureProvider>

#include <utility>

namespace lumaveil {

// Holds the texture of the picture for the item's own node and for any ShaderEffect reading it.
class ArtworkTextureProvider : public QSGTextureProvider {
public:
    ~ArtworkTextureProvider() override { delete m_texture; }
    QSGTexture* texture() const override { return m_texture; }
    void setTexture(QSGTexture* texture)
    {
        if (texture == m_texture)
            return;
        delete m_texture;
        m_texture = texture;
        Q_EMIT textureChanged();
    }

private:
    QSGTexture* m_texture = nullptr;
};

namespace {

// Deletes a provider on the render thread (or with the window's pending jobs).
class ProviderCleanup : public QRunnable {
public:
    explicit ProviderCleanup(ArtworkTextureProvider* provider) : m_provider(provider) {}
    ~ProviderCleanup() override { delete m_provider; }
    void run() override {}

private:
    ArtworkTextureProvider* m_provider;
};

} // namespace

BlurredArtworkItem::BlurredArtworkItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    connect(&ArtworkBlurCache::shared(), &ArtworkBlurCache::ready, this, [this](const QString& url) {
        if (url == m_source.toString())
            request();
    });
}

BlurredArtworkItem::~BlurredArtworkItem()
{
    scheduleProviderCleanup();
}

QSGTextureProvider* BlurredArtworkItem::textureProvider() const
{
    if (!m_provider)
        m_provider = new ArtworkTextureProvider;
    return m_provider;
}

void BlurredArtworkItem::invalidateSceneGraph()
{
    delete m_provider;
    m_provider = nullptr;
}

void BlurredArtworkItem::releaseResources()
{
    scheduleProviderCleanup();
}

void BlurredArtworkItem::scheduleProviderCleanup()
{
    ArtworkTextureProvider* provider = std::exchange(m_provider, nullptr);
    if (!provider)
        return;
    if (QQuickWindow* w = window())
        w->scheduleRenderJob(new ProviderCleanup(provider), QQuickWindow::NoStage);
    else
        delete provider;
    m_imageChanged = true;
}

void BlurredArtworkItem::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    request();
}

void BlurredArtworkItem::setBlurRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    Q_EMIT sourceChanged();
    request();
}

void BlurredArtworkItem::setSaturation(double saturation)
{
    if (saturation == m_saturation)
        return;
    m_saturation = saturation;
    Q_EMIT sourceChanged();
    request();
}

double BlurredArtworkItem::aspectRatio() const
{
    return m_image.height() > 0 ? double(m_image.width()) / m_image.height() : 1.0;
}

void BlurredArtworkItem::componentComplete()
{
    QQuickItem::componentComplete();
    request();
}

void BlurredArtworkItem::request()
{
    if (!isComponentComplete())
        return;
    QImage next;
    if (!m_source.isEmpty()) {
        if (auto image = ArtworkBlurCache::shared().image({m_source.toString(), m_radius, m_saturation}))
            next = *image;
    }
    if (next.cacheKey() == m_image.cacheKey() && next.isNull() == m_image.isNull())
        return;
    const bool wasReady = ready();
    m_image = next;
    m_imageChanged = true;
    update();
    if (wasReady != ready() || ready())
        Q_EMIT readyChanged();
}

QSGNode* BlurredArtworkItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    auto* provider = static_cast<ArtworkTextureProvider*>(textureProvider());
    if (m_image.isNull()) {
        delete node;
        provider->setTexture(nullptr);
        m_imageChanged = false;
        return nullptr;
    }
    if (m_imageChanged || !provider->texture()) {
        provider->setTexture(window()->createTextureFromImage(m_image));
        m_imageChanged = false;
    }
    if (width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(false);
    }
    node->setTexture(provider->texture());
    node->setFiltering(QSGTexture::Linear);
    node->setRect(boundingRect());
    return node;
}

} // namespace lumaveil
