#pragma once

// A one-child layout that takes its child's ideal width up to a maximum and, when given less, keeps the
// child at its ideal width from the leading edge (the clip hides what sticks out at the trailing edge)
// instead of squeezing it.

#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

class IdealOrSmallerWidth : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal maxWidth READ maxWidth WRITE setMaxWidth NOTIFY maxWidthChanged)

public:
    explicit IdealOrSmallerWidth(QQuickItem* parent = nullptr);

    // The size reported for a proposed width (none: unspecified): the smallest of `maxWidth`, the
    // proposal and the child's ideal width, at the ideal height; zero by zero without a child.
    static QSizeF sizeThatFits(qreal maxWidth, std::optional<qreal> proposedWidth, std::optional<QSizeF> idealChildSize);

    qreal maxWidth() const { return m_maxWidth; }
    void setMaxWidth(qreal width);

Q_SIGNALS:
    void maxWidthChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    QQuickItem* child() const;
    void watch(QQuickItem* item);

    qreal m_maxWidth = 200;
    QPointer<QQuickItem> m_watched;
};

} // namespace lumaveil
