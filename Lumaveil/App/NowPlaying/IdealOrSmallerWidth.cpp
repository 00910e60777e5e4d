/*
 * Sizes itself to its first child's implicit width, capped at a maximum, while the child keeps its
 * full implicit width. Changes to the maximum, the children, the child's implicit size or this
 * item's size only request a polish; updatePolish() then does the layout in one place.
 */
#include "Lumaveil/App/NowPlaying/IdealOrSmallerWidth.h"

#include <algorithm>

namespace lumaveil {

IdealOrSmallerWidth::IdealOrSmallerWidth(QQuickItem* parent) : QQuickItem(parent)
{
    setImplicitSize(0, 0);
}

// The smallest of the three widths wins: with a maximum of 200, an ideal of 300 gives 200 and an
// ideal of 120 stays 120, while a proposal of 80 lowers either to 80. The height is the child's,
// never limited.
QSizeF IdealOrSmallerWidth::sizeThatFits(qreal maxWidth, std::optional<qreal> proposedWidth, std::optional<QSizeF> idealChildSize)
{
    if (!idealChildSize)
        return QSizeF(0, 0);
    const qreal ideal = idealChildSize->width();
    return QSizeF(std::min({maxWidth, proposedWidth.value_or(ideal), ideal}), idealChildSize->height());
}

void IdealOrSmallerWidth::setMaxWidth(qreal width)
{
    if (width == m_maxWidth)
        return;
    m_maxWidth = width;
    Q_EMIT maxWidthChanged();
    polish();
}

QQuickItem* IdealOrSmallerWidth::child() const
{
    const QList<QQuickItem*> items = childItems();
    return items.isEmpty() ? nullptr : items.first();
}

void IdealOrSmallerWidth::watch(QQuickItem* item)
{
    if (m_watched == item)
        return;
    // Without this, a child that is no longer first would go on requesting layouts.
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = item;
    if (item) {
        connect(item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    }
}

void IdealOrSmallerWidth::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) {
        watch(child());
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void IdealOrSmallerWidth::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no layout. Setting the implicit size can resize this item and bring
    // another polish, but sizeThatFits() does not use the item's own size, so the result is the
    // same and it settles.
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void IdealOrSmallerWidth::updatePolish()
{
    QQuickItem* item = child();
    const std::optional<QSizeF> ideal = item ? std::optional<QSizeF>(QSizeF(item->implicitWidth(), item->implicitHeight())) : std::nullopt;
    const QSizeF size = sizeThatFits(m_maxWidth, std::nullopt, ideal);
    setImplicitSize(size.width(), size.height());
    if (item) {
        item->setPosition(QPointF(0, 0));
        // The child may be wider than this item: an ideal of 300 under a maximum of 200 leaves it
        // 300 wide in a 200 wide parent. Its height follows this item once that has one.
        item->setSize(QSizeF(ideal->width(), height() > 0 ? height() : ideal->height()));
    }
}

} // namespace lumaveil
