#pragma once
// The scene-graph items a Library tile draws with. Their textures sit in the window's atlas (the
// thumbnails through a hidden Image and the pixmap cache, the shadow and the symbols made once per
// window), so every tile's nodes batch together.
//  - LibraryTileNinePatch: a texture as a nine-patch. Hollow, it leaves out the middle cell (the shadow
//    ring, whose middle the thumbnail always covers) and is blended throughout; filled, it draws the
//    cross between the corners opaque (no blending; it hides what lies under it) and blends only the four
//    corner squares (a thumbnail whose corners are already cut round, see LibraryThumbnailImage).
//    Without a source it draws the tiles' shadow image (LibraryTileShadow).
//  - LibraryTileSymbol: a system symbol in one colour (the download badge).
#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QSGTexture;
class QSGTextureProvider;

namespace lumaveil {

class LibraryTileNinePatch : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A texture-provider item (an Image); none: the tiles' shadow image.
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    // The width of the border cells in item units.
    Q_PROPERTY(qreal border READ border WRITE setBorder NOTIFY borderChanged)
    // The same border in pixels of the texture; 0: in proportion to the item's size (a texture made at
    // the item's size).
    Q_PROPERTY(qreal sourceBorder READ sourceBorder WRITE setSourceBorder NOTIFY borderChanged)
    Q_PROPERTY(bool hollow READ isHollow WRITE setHollow NOTIFY hollowChanged)

public:
    explicit LibraryTileNinePatch(QQuickItem* parent = nullptr);
    QQuickItem* source() const { return m_source; }
    void setSource(QQuickItem* source);
    qreal border() const { return m_border; }
    void setBorder(qreal border);
    qreal sourceBorder() const { return m_sourceBorder; }
    void setSourceBorder(qreal border);
    bool isHollow() const { return m_hollow; }
    void setHollow(bool hollow);

Q_SIGNALS:
    void sourceChanged();
    void borderChanged();
    void hollowChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    // The source's texture now, on the render thread; null when it has none.
    QSGTexture* sourceTexture();

    QPointer<QQuickItem> m_source;
    QPointer<QSGTextureProvider> m_provider;
    qreal m_border = 0;
    qreal m_sourceBorder = 0;
    bool m_hollow = false;
    bool m_layoutChanged = false;
};

class LibraryTileSymbol : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A system symbol name (IconRegistry).
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit LibraryTileSymbol(QQuickItem* parent = nullptr);
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QColor& color() const { return m_color; }
    void setColor(const QColor& color);

    // The symbol's SVG drawn at `pixels` square in `color` (its alpha kept, as a colour overlay does);
    // null when the file does not read.
    static QImage render(const QString& svgPath, int pixels, const QColor& color);

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QString m_name;
    QString m_path;
    QColor m_color = Qt::black;
};

} // namespace lumaveil
