#pragma once
// The Library tile itself (the grid's delegate): it owns the tile's model, draws the shadow, the framed
// thumbnail (or the placeholder until the image is ready), the selection ring and accent border, the
// hover veil and the download badge in its own nodes, and
// takes the pointer over the drawn tile (hover, left and right clicks), so a tile needs few objects.
// The textures sit in the window's atlas (the thumbnails through a hidden Image and the pixmap cache;
// the shadow, the placeholder and the badge's symbol made once per window), so every tile's nodes batch
// together.
//    Its nine-patches: the shadow's ring without its middle (which the thumbnail always covers),
//    blended; the thumbnail (its corners already cut round, see LibraryThumbnailImage) and the
//    placeholder with the cross between the corners opaque (no blending; it hides what lies under it)
//    and only the four corner squares blended.
#include "Lumaveil/App/Library/LibraryTileModel.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

class QPropertyAnimation;
class QSGTexture;
class QSGTextureProvider;

namespace lumaveil {

class LibraryTileSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LibraryPageModel* page READ page WRITE setPage NOTIFY itemChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY itemChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY itemChanged)
    Q_PROPERTY(LibraryTileModel* tile READ tile CONSTANT)
    // Drawn with the selection ring and the accent border.
    Q_PROPERTY(bool isSelected READ isSelected WRITE setSelected NOTIFY selectedChanged)
    // Dimmed (quick look shows another item): the tile fades to 0.4 opaque, and back.
    Q_PROPERTY(bool isDimmed READ isDimmed WRITE setDimmed NOTIFY dimmedChanged)
    // The margin around the drawn tile inside the item (a grid cell's half gap).
    Q_PROPERTY(qreal inset READ inset WRITE setInset NOTIFY geometryChanged)
    // The drawn tile's width and its thumbnail's height (16:10).
    Q_PROPERTY(qreal tileWidth READ tileWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal thumbnailHeight READ thumbnailHeight NOTIFY geometryChanged)
    // The hidden Image whose texture is the thumbnail; until it has one, the placeholder shows.
    Q_PROPERTY(QQuickItem* image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(QColor placeholderColor READ placeholderColor WRITE setPlaceholderColor NOTIFY placeholderColorChanged)
    // The pointer is over the drawn tile (thumbnail and title); where, in item coordinates.
    Q_PROPERTY(bool isHovered READ isHovered NOTIFY hoverChanged)
    Q_PROPERTY(QPointF hoverPosition READ hoverPosition NOTIFY hoverChanged)
    // The pointer is over the download badge.
    Q_PROPERTY(bool isBadgeHovered READ isBadgeHovered NOTIFY hoverChanged)
    // Where the badge is drawn (bottom right of the thumbnail), in item coordinates.
    Q_PROPERTY(QRectF badgeRect READ badgeRect NOTIFY geometryChanged)

public:
    explicit LibraryTileSurface(QQuickItem* parent = nullptr);

    LibraryPageModel* page() const;
    void setPage(LibraryPageModel* page);
    const QString& itemId() const { return m_itemId; }
    void setItemId(const QString& id);
    const QString& kind() const { return m_kind; }
    void setKind(const QString& kind);
    LibraryTileModel* tile() const { return m_tile; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isDimmed() const { return m_dimmed; }
    void setDimmed(bool dimmed);
    qreal inset() const { return m_inset; }
    void setInset(qreal inset);
    qreal tileWidth() const { return std::max(0.0, width() - 2 * m_inset); }
    qreal thumbnailHeight() const { return tileWidth() / 1.6; }
    QQuickItem* image() const { return m_image; }
    void setImage(QQuickItem* image);
    const QColor& placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor& color);
    bool isHovered() const { return m_hovered; }
    QPointF hoverPosition() const { return m_hoverPosition; }
    bool isBadgeHovered() const;
    QRectF badgeRect() const;

    // A system symbol's SVG drawn at `pixels` square in `color` (its alpha kept, as a colour overlay
    // does); null when the file does not read.
    static QImage renderSymbol(const QString& svgPath, int pixels, const QColor& color);

    // Only the drawn tile (thumbnail and title) takes the pointer, not the gap around it.
    bool contains(const QPointF& point) const override;

Q_SIGNALS:
    void itemChanged();
    void selectedChanged();
    void dimmedChanged();
    void geometryChanged();
    void imageChanged();
    void placeholderColorChanged();
    void hoverChanged();
    void clicked(int modifiers);
    void contextMenuRequested();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    QRectF thumbnailRect() const;
    void forwardItem();
    void updateOnScreen();
    void setHover(bool hovered, QPointF position);
    QSGTexture* imageTexture();

    LibraryTileModel* m_tile;
    QPointer<LibraryPageModel> m_page;
    QString m_itemId;
    QString m_kind;
    qreal m_inset = 0;
    QPointer<QQuickItem> m_image;
    QPointer<QSGTextureProvider> m_provider;
    QColor m_placeholderColor = Qt::lightGray;
    bool m_selected = false;
    bool m_dimmed = false;
    // Made at the first change of dimming.
    QPointer<QPropertyAnimation> m_fade;
    bool m_hovered = false;
    QPointF m_hoverPosition;
    Qt::MouseButton m_pressed = Qt::NoButton;
    QString m_badgePath;
};

} // namespace lumaveil
