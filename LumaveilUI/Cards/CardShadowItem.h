#pragma once
// A card's soft shadow, drawn from the nine-patch of `CardImageCache::shadow()` as BorderImage draws it
// (the same geometry and texture coordinates, so the same pixels), without the parts an opaque card on
// top hides. The item fills the card; the shadow is the card's rectangle moved down by `offsetY` and
// grown by `blur` on every side. While `coveredByCard` is set (the card's picture shows, opaque), the
// card's rounded rectangle is left out: a software rasteriser then blends only the rim that shows around
// the card, not the whole card area again with each frame. Dimmed by the item's opacity.
#include <QQuickItem>
#include <QRectF>
#include <QVector>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class CardShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shapeChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY shapeChanged)
    Q_PROPERTY(bool coveredByCard READ coveredByCard WRITE setCoveredByCard NOTIFY shapeChanged)

public:
    explicit CardShadow(QQuickItem* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal offset);
    bool coveredByCard() const { return m_coveredByCard; }
    void setCoveredByCard(bool covered);

    struct Patch {
        QRectF target;
        // In texels of the nine-patch image.
        QRectF source;
    };
    // The rectangles drawn for a card of `size` (item coordinates) and their places in a nine-patch image of
    // side `imageSide`.
    static QVector<Patch> patches(QSizeF size, qreal cornerRadius, qreal blur, qreal offsetY, bool coveredByCard, int imageSide);

Q_SIGNALS:
    void shapeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void changeShape();

    qreal m_cornerRadius = 14;
    qreal m_blur = 4;
    qreal m_offsetY = 5;
    bool m_coveredByCard = false;
    bool m_textureChanged = true;
};

} // namespace lumaveil
