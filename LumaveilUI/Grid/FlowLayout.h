#pragma once
// Wrapping rows of items at their ideal sizes, like words in a paragraph.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

namespace FlowLayoutAlignmentNS {
Q_NAMESPACE
QML_NAMED_ELEMENT(FlowLayoutAlignment)
enum class FlowLayoutAlignment { leading, center, trailing };
Q_ENUM_NS(FlowLayoutAlignment)
} // namespace FlowLayoutAlignmentNS
using FlowLayoutAlignmentNS::FlowLayoutAlignment;

struct FlowRow {
    QList<int> indices;
    double height = 0;
    double width = 0;
};

struct FlowMeasure {
    QList<FlowRow> rows;
    QSizeF size;
};

// An absent or non-finite width gives one unlimited row.
FlowMeasure flowRows(const QList<QSizeF>& sizes, std::optional<double> proposedWidth, double spacing);
// Top-left corners of the items placed in `bounds`.
QList<QPointF> flowPlacement(const QList<QSizeF>& sizes, const QRectF& bounds, double spacing, FlowLayoutAlignment alignment);

// The QML form: positions its visible children at their implicit sizes within its width.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(lumaveil::FlowLayoutAlignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)

public:
    explicit FlowLayout(QQuickItem* parent = nullptr);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    FlowLayoutAlignment alignment() const { return m_alignment; }
    void setAlignment(FlowLayoutAlignment alignment);

Q_SIGNALS:
    void spacingChanged();
    void alignmentChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    QList<QQuickItem*> arrangedItems() const;
    double m_spacing = 8;
    FlowLayoutAlignment m_alignment = FlowLayoutAlignment::leading;
};

} // namespace lumaveil
