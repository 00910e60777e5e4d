#pragma once
// The base of items that make one picture themselves and hand it out as a texture provider, so that their
// own node or a ShaderEffect can draw it. The provider lives on the render thread: it is deleted there when
// the item lets go of its resources or goes away, and with the scene graph when that goes.
#include <QImage>
#include <QQuickItem>
#include <QSGTexture>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class PictureTextureProvider;

class TextureProviderItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit TextureProviderItem(QQuickItem* parent = nullptr);
    ~TextureProviderItem() override;

    bool isTextureProvider() const override { return true; }
    QSGTextureProvider* textureProvider() const override;

public Q_SLOTS:
    // Called on the render thread when the scene graph goes away.
    void invalidateSceneGraph();

protected:
    void releaseResources() override;

    // The picture changed: it becomes a new texture at the next paint.
    void markPictureChanged();
    // From updatePaintNode: the provider's texture, made from `picture()` when the picture changed or no
    // texture is there yet; null while the picture is null.
    QSGTexture* syncTexture();
    // The picture to show (main thread blocked, as in updatePaintNode).
    virtual QImage picture() const = 0;
    // Sets what the texture needs beyond its pixels (filtering, wrapping) right after it is made.
    virtual void prepareTexture(QSGTexture*) const {}

private:
    void scheduleProviderCleanup();

    bool m_pictureChanged = true;
    mutable PictureTextureProvider* m_provider = nullptr;
};

} // namespace lumaveil
