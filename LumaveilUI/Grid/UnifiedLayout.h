#pragma once
// Placement of equal tiles by index alone, as a grid of rows or as masonry columns whose tall tile
// alternates between even and odd columns. Tiles are 1.6 : 1 and inset 14 points from each side.
#include <QList>
#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

namespace CollectionGridLayoutNS {
Q_NAMESPACE
QML_NAMED_ELEMENT(CollectionGridLayout)
enum class CollectionGridLayout { masonry, grid };
Q_ENUM_NS(CollectionGridLayout)
} // namespace CollectionGridLayoutNS
using CollectionGridLayoutNS::CollectionGridLayout;

struct UnifiedColumns {
    int count = 1;
    double tileWidth = 0;
    double baseHeight = 0;
};

UnifiedColumns unifiedColumns(double width, double minItemWidth, double spacing);
// Frames in the chunk's own coordinates (top-left origin, y downward).
QList<QRectF> unifiedItemFrames(int count, CollectionGridLayout layout, double width, double minItemWidth, double spacing);
double unifiedContentHeight(const QList<QRectF>& frames);
// Items per chunk: baseChunkSize cut to whole rows of the full width's column count, at least one row.
int unifiedChunkSize(double width, double minItemWidth, double spacing, int baseChunkSize);

} // namespace lumaveil
