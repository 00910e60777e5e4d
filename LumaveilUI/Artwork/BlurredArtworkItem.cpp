/*
 * Every input change and each finished job ends in request(), which looks the current key up in
 * the cache and swaps m_image when the answer differs. The swap marks the picture changed, and the
 * next updatePaintNode() turns it into a texture through syncTexture(). While a new blur is
 * pending m_image is null, so the old picture disappears at once.
 */
#include "LumaveilUI/Artwork/BlurredArtworkItem.h"

#include "LumaveilUI/Artwork/ArtworkBlur.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace lumaveil {

BlurredArtworkItem::BlurredArtworkItem(QQuickItem* parent) : TextureProviderItem(parent)
{
    // The signal carries no radius or saturation, so a job for another variant of this source
    // lands here too; request() then checks its own key.
    connect(&ArtworkBlurCache::shared(), &ArtworkBlurCache::ready, this, [this](const QString& url) {
        if (url == m_source.toString())
            request();
    });
}

BlurredArtworkItem::~BlurredArtworkItem() = default;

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
    // Setters run while QML is still assigning properties; waiting avoids starting jobs for
    // half-set keys.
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
    markPictureChanged();
    // Replacing one picture by another also notifies, because aspectRatio shares this signal.
    if (wasReady != ready() || ready())
        Q_EMIT readyChanged();
}

QSGNode* BlurredArtworkItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    QSGTexture* texture = syncTexture();
    if (!texture || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The provider owns the texture, which a ShaderEffect may be using too.
        node->setOwnsTexture(false);
    }
    node->setTexture(texture);
    node->setFiltering(QSGTexture::Linear);
    node->setRect(boundingRect());
    return node;
}

} // namespace lumaveil
