/*
 * Draws a card's shadow as a set of textured rectangles in a single scene graph node. Setters on
 * the item only record values and ask for a repaint; updatePaintNode() then refreshes the texture
 * if radius or blur changed, asks patches() for the rectangles and writes them as triangles.
 * patches() works on plain numbers and needs neither item nor window. Texture and geometry live in
 * the node, so dropping the node means the texture must be made again.
 */
#include "LumaveilUI/Cards/CardShadowItem.h"

#include "LumaveilUI/Cards/CardImageProvider.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>

#include <algorithm>
#include <array>
#include <cmath>

namespace lumaveil {

namespace {

// Owns its texture, which it outlives on the render thread.
class ShadowNode : public QSGGeometryNode {
public:
    // Geometry and material are members, so the node sets no ownership flags for them; the scene
    // graph must not delete them. 16-bit indices are enough: 9 cells of at most 16 parts with 4
    // corners each make 576 vertices.
    ShadowNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0, 0, QSGGeometry::UnsignedShortType)
    {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        m_material.setFiltering(QSGTexture::Linear);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }
    ~ShadowNode() override { delete m_texture; }

    // Takes ownership of `texture` and frees the one before it, so a texture must not be shared
    // between nodes.
    void setTexture(QSGTexture* texture)
    {
        delete m_texture;
        m_texture = texture;
        m_material.setTexture(texture);
        markDirty(DirtyMaterial);
    }
    QSGTexture* texture() const { return m_texture; }
    QSGGeometry& shadowGeometry() { return m_geometry; }

private:
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
    QSGTexture* m_texture = nullptr;
};

// `rect` without `hole`: up to four rectangles.
void subtract(const QRectF& rect, const QRectF& hole, QVector<QRectF>& out)
{
    const QRectF cut = rect.intersected(hole);
    if (cut.isEmpty()) {
        out.append(rect);
        return;
    }
    if (cut.top() > rect.top())
        out.append(QRectF(QPointF(rect.left(), rect.top()), QPointF(rect.right(), cut.top())));
    if (cut.bottom() < rect.bottom())
        out.append(QRectF(QPointF(rect.left(), cut.bottom()), QPointF(rect.right(), rect.bottom())));
    if (cut.left() > rect.left())
        out.append(QRectF(QPointF(rect.left(), cut.top()), QPointF(cut.left(), cut.bottom())));
    if (cut.right() < rect.right())
        out.append(QRectF(QPointF(cut.right(), cut.top()), QPointF(rect.right(), cut.bottom())));
}

} // namespace

CardShadow::CardShadow(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void CardShadow::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    // Radius and blur shape the picture itself, so they need a new texture. Offset and covering
    // only move or cut rectangles and keep the old one.
    m_textureChanged = true;
    changeShape();
}

void CardShadow::setBlur(qreal blur)
{
    if (qFuzzyCompare(blur, m_blur))
        return;
    m_blur = blur;
    m_textureChanged = true;
    changeShape();
}

void CardShadow::setOffsetY(qreal offset)
{
    if (qFuzzyCompare(offset, m_offsetY))
        return;
    m_offsetY = offset;
    changeShape();
}

void CardShadow::setCoveredByCard(bool covered)
{
    if (covered == m_coveredByCard)
        return;
    m_coveredByCard = covered;
    changeShape();
}

void CardShadow::changeShape()
{
    update();
    Q_EMIT shapeChanged();
}

void CardShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Position is left to the item's transform; the rectangles are in item coordinates and depend
    // on size alone.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

// Splits the shadow into three by three cells. A 200 by 100 card with radius 14, blur 4 and offset
// 5 has a border of 18 and a target from (-4, 1) to (204, 109), so the columns break at -4, 14,
// 186, 204 and the rows at 1, 19, 91, 109. With an image side of 40 the texels break at 0, 18, 22,
// 40 both ways.
QVector<CardShadow::Patch> CardShadow::patches(QSizeF size, qreal cornerRadius, qreal blur, qreal offsetY, bool coveredByCard, int imageSide)
{
    QVector<Patch> result;
    if (size.isEmpty() || imageSide <= 0)
        return result;
    // BorderImage's borders are whole points; a target narrower than both borders gets the middle of them.
    const qreal border = std::floor(std::max(0.0, cornerRadius) + std::max(0.0, blur));
    const QRectF target(-blur, offsetY - blur, size.width() + 2 * blur, size.height() + 2 * blur);
    const qreal side = imageSide;
    // For a target 20 wide and a border of 18 this gives 10, so the middle column has no width and
    // is skipped, while each outer column squeezes its 18 texels into 10 points.
    const qreal borderX = std::min(border, target.width() / 2), borderY = std::min(border, target.height() / 2);
    const std::array<qreal, 4> xs{target.left(), target.left() + borderX, target.right() - borderX, target.right()};
    const std::array<qreal, 4> ys{target.top(), target.top() + borderY, target.bottom() - borderY, target.bottom()};
    const std::array<qreal, 4> us{0, border, side - border, side};
    const std::array<qreal, 4> vs = us;

    // The card's rounded rectangle covers these two.
    const qreal r = std::clamp(cornerRadius, 0.0, std::min(size.width(), size.height()) / 2);
    // Together they form a cross that leaves out the four corner squares of side r. The card's
    // edge curves through those, so the shadow stays whole there.
    const std::array<QRectF, 2> holes{QRectF(r, 0, size.width() - 2 * r, size.height()), QRectF(0, r, size.width(), size.height() - 2 * r)};

    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF cell(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            if (cell.isEmpty())
                continue;
            const QRectF texels(QPointF(us[column], vs[row]), QPointF(us[column + 1], vs[row + 1]));
            QVector<QRectF> parts{cell};
            if (coveredByCard) {
                // The second hole is cut from what the first one left. In the example the bottom
                // middle cell, y 91 to 109, loses everything above 100 and keeps a strip 9 points
                // high.
                for (const QRectF& hole : holes) {
                    QVector<QRectF> remaining;
                    for (const QRectF& part : parts)
                        subtract(part, hole, remaining);
                    parts = remaining;
                }
            }
            for (const QRectF& part : parts) {
                // The texels of the part, as the cell maps them.
                const auto u = [&](qreal x) { return texels.left() + (x - cell.left()) / cell.width() * texels.width(); };
                const auto v = [&](qreal y) { return texels.top() + (y - cell.top()) / cell.height() * texels.height(); };
                result.append({part, QRectF(QPointF(u(part.left()), v(part.top())), QPointF(u(part.right()), v(part.bottom())))});
            }
        }
    }
    return result;
}

QSGNode* CardShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // The cast holds because this method returns nothing but a ShadowNode or null.
    auto* node = static_cast<ShadowNode*>(old);
    if (width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new ShadowNode;
        // A new node has no texture, even when radius and blur are unchanged since the last one
        // was deleted.
        m_textureChanged = true;
    }
    if (m_textureChanged) {
        node->setTexture(window()->createTextureFromImage(CardImageCache::shadow(m_cornerRadius, m_blur), QQuickWindow::TextureCanUseAtlas));
        m_textureChanged = false;
    }
    QSGTexture* texture = node->texture();
    // Without a texture the side is 0, patches() returns nothing and the node draws nothing.
    const int side = texture ? texture->textureSize().width() : 0;
    const QVector<Patch> drawn = patches(size(), m_cornerRadius, m_blur, m_offsetY, m_coveredByCard, side);

    QSGGeometry& geometry = node->shadowGeometry();
    // Allocating replaces the buffers, so the vertex and index pointers are fetched after it.
    geometry.allocate(int(drawn.size()) * 4, int(drawn.size()) * 6);
    auto* vertices = geometry.vertexDataAsTexturedPoint2D();
    quint16* indices = geometry.indexDataAsUShort();
    // Texels into the texture's place (in the atlas or alone).
    const QRectF place = texture ? texture->normalizedTextureSubRect() : QRectF(0, 0, 1, 1);
    const auto tu = [&](qreal texel) { return float(place.left() + texel / std::max(1, side) * place.width()); };
    const auto tv = [&](qreal texel) { return float(place.top() + texel / std::max(1, side) * place.height()); };
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const Patch& patch = drawn[i];
        auto* v = vertices + i * 4;
        v[0].set(float(patch.target.left()), float(patch.target.top()), tu(patch.source.left()), tv(patch.source.top()));
        v[1].set(float(patch.target.right()), float(patch.target.top()), tu(patch.source.right()), tv(patch.source.top()));
        v[2].set(float(patch.target.left()), float(patch.target.bottom()), tu(patch.source.left()), tv(patch.source.bottom()));
        v[3].set(float(patch.target.right()), float(patch.target.bottom()), tu(patch.source.right()), tv(patch.source.bottom()));
        const auto base = quint16(i * 4);
        // Two triangles share the diagonal from top right to bottom left. The third patch has base
        // 8 and gives 8, 9, 10 and 9, 11, 10.
        const std::array<quint16, 6> quad{base, quint16(base + 1), quint16(base + 2), quint16(base + 1), quint16(base + 3), quint16(base + 2)};
        std::copy(quad.begin(), quad.end(), indices + i * 6);
    }
    // The geometry object stays the same and only its contents change, so the renderer has to be
    // told.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace lumaveil
