#pragma once
// The two scene-graph items a Library tile draws its framed thumbnail with, each reading the texture of
// a hidden image (so the pixmap cache, the asynchronous provider and the texture atlas are shared by all
// tiles, and every tile's nodes batch together):
//  - LibraryTileShadowRing: the shadow nine-patch without its middle cell, which the thumbnail always
//    covers; only the ring is blended. Without a source it draws the tiles' shadow image
//    (LibraryTileShadow), one texture per window.
//  - LibraryTileThumbnail: a thumbnail whose corners are already cut round (LibraryThumbnailImage): the
//    inside drawn opaque (no blending; it hides what lies under it), only the four corner squares blended.
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QSGTexture;
class QSGTextureProvider;

namespace lumaveil {

// Reads the texture of a texture-provider item (an Image) and asks for a new frame when it changes.
class LibraryTileTextureSource : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit LibraryTileTextureSource(QQuickItem* parent = nullptr);
    QQuickItem* source() const { return m_source; }
    void setSource(QQuickItem* source);

Q_SIGNALS:
    void sourceChanged();

protected:
    // The source's texture now, on the render thread; null when it has none.
    QSGTexture* currentTexture();

private:
    QPointer<QQuickItem> m_source;
    QPointer<QSGTextureProvider> m_provider;
};

class LibraryTileShadowRing : public LibraryTileTextureSource {
    Q_OBJECT
    QML_ELEMENT
    // The width of the nine-patch's border, in item units and in pixels of the source image.
    Q_PROPERTY(qreal border READ border WRITE setBorder NOTIFY borderChanged)

public:
    explicit LibraryTileShadowRing(QQuickItem* parent = nullptr);
    qreal border() const { return m_border; }
    void setBorder(qreal border);

Q_SIGNALS:
    void borderChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    qreal m_border = 14;
};

class LibraryTileThumbnail : public LibraryTileTextureSource {
    Q_OBJECT
    QML_ELEMENT
    // The corners' radius in item units: the squares of this side at the corners are blended.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit LibraryTileThumbnail(QQuickItem* parent = nullptr);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

Q_SIGNALS:
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    qreal m_radius = 6;
};

} // namespace lumaveil
