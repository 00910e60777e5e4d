/*
 * Turns a subclass's picture into one texture, held by a provider that is created on first use.
 * markPictureChanged() only sets a flag and asks for a paint; syncTexture() does the upload during
 * that paint. On release the provider is detached from the item and handed to a render job for
 * deletion.
 */
#include "LumaveilUI/Artwork/TextureProviderItem.h"

#include <QQuickWindow>
#include <QRunnable>
#include <QSGTextureProvider>

#include <utility>

namespace lumaveil {

// Owns the texture of the picture for the item's own node and for any ShaderEffect reading it.
class PictureTextureProvider : public QSGTextureProvider {
public:
    ~PictureTextureProvider() override { delete m_texture; }
    QSGTexture* texture() const override { return m_texture; }
    void setTexture(QSGTexture* texture)
    {
        // Setting the same texture again must stop here, or the delete below would destroy the one
        // being kept.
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
    explicit ProviderCleanup(PictureTextureProvider* provider) : m_provider(provider) {}
    // Deleting here rather than in run() covers a job that is discarded without being run.
    ~ProviderCleanup() override { delete m_provider; }
    void run() override {}

private:
    PictureTextureProvider* m_provider;
};

} // namespace

TextureProviderItem::TextureProviderItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

TextureProviderItem::~TextureProviderItem()
{
    scheduleProviderCleanup();
}

QSGTextureProvider* TextureProviderItem::textureProvider() const
{
    if (!m_provider)
        m_provider = new PictureTextureProvider;
    return m_provider;
}

void TextureProviderItem::invalidateSceneGraph()
{
    delete m_provider;
    m_provider = nullptr;
}

void TextureProviderItem::releaseResources()
{
    scheduleProviderCleanup();
}

void TextureProviderItem::scheduleProviderCleanup()
{
    // Once detached, a later textureProvider() call builds a fresh provider instead of returning
    // the one about to be deleted.
    PictureTextureProvider* provider = std::exchange(m_provider, nullptr);
    m_pictureChanged = true;
    if (!provider)
        return;
    if (QQuickWindow* w = window())
        w->scheduleRenderJob(new ProviderCleanup(provider), QQuickWindow::NoStage);
    else
        delete provider;
}

void TextureProviderItem::markPictureChanged()
{
    m_pictureChanged = true;
    update();
}

QSGTexture* TextureProviderItem::syncTexture()
{
    auto* provider = static_cast<PictureTextureProvider*>(textureProvider());
    // A null picture leaves the provider without a texture, so the next call asks picture() again
    // even when the flag is clear.
    if (m_pictureChanged || !provider->texture()) {
        const QImage image = picture();
        QSGTexture* texture = image.isNull() ? nullptr : window()->createTextureFromImage(image);
        if (texture)
            prepareTexture(texture);
        provider->setTexture(texture);
        m_pictureChanged = false;
    }
    return provider->texture();
}

} // namespace lumaveil
