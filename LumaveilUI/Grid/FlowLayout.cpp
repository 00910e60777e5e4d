/*
 * Packs items of varying size into rows, left to right, and stacks the rows downwards. flowRows
 * does the breaking and measuring, flowPlacement runs it again to turn rows into positions, and
 * the item feeds both from its visible children. Changes only call polish, so several of them
 * before a frame end in one updatePolish pass.
 */
#include "LumaveilUI/Grid/FlowLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumaveil {

FlowMeasure flowRows(const QList<QSizeF>& sizes, std::optional<double> proposedWidth, double spacing)
{
    const bool bounded = proposedWidth && std::isfinite(*proposedWidth);
    const double maxWidth = bounded ? *proposedWidth : std::numeric_limits<double>::infinity();
    FlowMeasure m;
    FlowRow row;
    double x = 0;
    auto close = [&] {
        // Each item added its width plus one spacing to x, so the last spacing comes off here.
        row.width = std::max(0.0, x - spacing);
        m.rows.append(row);
    };
    for (int i = 0; i < sizes.size(); ++i) {
        const double w = sizes[i].width(), h = sizes[i].height();
        // An item wider than the limit still gets a row of its own, so no row is empty. With limit
        // 100 and spacing 10, widths 40 and 50 fit exactly (50 + 50), then 30 wraps because x is
        // 110.
        if (x + w <= maxWidth || row.indices.isEmpty()) {
            row.indices.append(i);
            x += w + spacing;
            row.height = std::max(row.height, h);
        } else {
            close();
            row = FlowRow{{i}, h, 0};
            x = spacing + w;
        }
    }
    if (!row.indices.isEmpty())
        close();

    double width = 0, height = 0;
    for (const FlowRow& r : m.rows) {
        width = std::max(width, r.width);
        height += r.height;
    }
    if (!m.rows.isEmpty())
        height += spacing * (m.rows.size() - 1);
    // A bounded measure reports the proposed width even when its rows are narrower.
    m.size = QSizeF(bounded ? *proposedWidth : width, height);
    return m;
}

QList<QPointF> flowPlacement(const QList<QSizeF>& sizes, const QRectF& bounds, double spacing, FlowLayoutAlignment alignment)
{
    QList<QPointF> points(sizes.size());
    const FlowMeasure m = flowRows(sizes, bounds.width(), spacing);
    double y = bounds.top();
    for (const FlowRow& row : m.rows) {
        double x = bounds.left();
        // An overlong row would give a negative offset; the clamp keeps it at the left edge.
        if (alignment == FlowLayoutAlignment::center)
            x += std::max(0.0, (bounds.width() - row.width) / 2);
        else if (alignment == FlowLayoutAlignment::trailing)
            x = bounds.right() - row.width;
        for (int i : row.indices) {
            points[i] = QPointF(x, y);
            x += spacing + sizes[i].width();
        }
        y += spacing + row.height;
    }
    return points;
}

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(double spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    Q_EMIT spacingChanged();
    polish();
}

void FlowLayout::setAlignment(FlowLayoutAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    Q_EMIT alignmentChanged();
    polish();
}

// Hidden children are left out, so they take neither room nor spacing.
QList<QQuickItem*> FlowLayout::arrangedItems() const
{
    QList<QQuickItem*> items;
    for (QQuickItem* child : childItems())
        if (child->isVisible())
            items.append(child);
    return items;
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange && data.item) {
        // Implicit sizes are watched, not actual ones, since updatePolish sets the actual size
        // itself.
        connect(data.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(data.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
    } else if (change == ItemChildRemovedChange && data.item) {
        // Without this, a child moved to another parent would keep triggering layout here.
        disconnect(data.item, nullptr, this, nullptr);
    }
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange)
        polish();
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height plays no part in breaking rows, so a change of height alone needs no new pass.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void FlowLayout::updatePolish()
{
    const QList<QQuickItem*> items = arrangedItems();
    QList<QSizeF> sizes;
    for (QQuickItem* item : items)
        sizes.append(QSizeF(item->implicitWidth(), item->implicitHeight()));
    // Before a width is given, the items are measured on one row, and that row's width serves as
    // the bounds below.
    const std::optional<double> proposal = width() > 0 ? std::optional<double>(width()) : std::nullopt;
    const FlowMeasure m = flowRows(sizes, proposal, m_spacing);
    setImplicitSize(m.size.width(), m.size.height());
    const QList<QPointF> points = flowPlacement(sizes, QRectF(0, 0, proposal ? width() : m.size.width(), m.size.height()), m_spacing, m_alignment);
    for (int i = 0; i < items.size(); ++i) {
        items[i]->setPosition(points[i]);
        items[i]->setSize(sizes[i]);
    }
}

} // namespace lumaveil
