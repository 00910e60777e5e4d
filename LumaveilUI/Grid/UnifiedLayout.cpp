/*
 * Derives a column count and tile size from the available width, then turns each item index into a
 * rectangle. Both layouts put item i in column i % count, so an item's column does not depend on
 * the other tiles' heights. unifiedItemFrames takes its metrics from unifiedColumns, and its
 * result can go straight to unifiedContentHeight.
 */
#include "LumaveilUI/Grid/UnifiedLayout.h"

#include <algorithm>
#include <cmath>

namespace lumaveil {

namespace {
constexpr double sideInset = 14;
constexpr double aspectRatio = 1.6;

// Columns of minItemWidth with gaps that fit; a non-finite estimate counts as one column.
int fittingColumns(double width, double minItemWidth, double spacing)
{
    // n tiles need n × minItemWidth plus n − 1 gaps, so one extra gap on both sides makes this a
    // plain division: 630 wide, 200 minimum, 15 spacing gives 645 / 215 = 3.
    const double estimate = (spacing + width) / (minItemWidth + spacing);
    if (!std::isfinite(estimate) || estimate < 1)
        return 1;
    // The cap keeps the conversion in int's range, outside which it is undefined.
    return int(std::min(estimate, 1e6));
}
} // namespace

UnifiedColumns unifiedColumns(double width, double minItemWidth, double spacing)
{
    const double content = std::max(0.0, width - 2 * sideInset);
    UnifiedColumns c;
    c.count = fittingColumns(content, minItemWidth, spacing);
    c.tileWidth = std::max(0.0, (content - spacing * (c.count - 1)) / c.count);
    c.baseHeight = c.tileWidth / aspectRatio;
    return c;
}

QList<QRectF> unifiedItemFrames(int count, CollectionGridLayout layout, double width, double minItemWidth, double spacing)
{
    QList<QRectF> frames;
    if (count <= 0)
        return frames;
    frames.resize(count);
    const UnifiedColumns c = unifiedColumns(width, minItemWidth, spacing);
    auto columnX = [&](int column) { return (spacing + c.tileWidth) * column + sideInset; };

    if (layout == CollectionGridLayout::grid) {
        for (int i = 0; i < count; ++i) {
            const int column = i % c.count, row = i / c.count;
            frames[i] = QRectF(columnX(column), (spacing + c.baseHeight) * row, c.tileWidth, c.baseHeight);
        }
        return frames;
    }

    // Two tall tiles and their gap equal three base tiles and two gaps: base 100 and spacing 10
    // give 155, and 320 both ways.
    const double tall = c.baseHeight + 0.5 * spacing + 0.5 * c.baseHeight;
    for (int column = 0; column < c.count && column < count; ++column) {
        // Rounds up the items left for this column: 7 items in 3 columns give 3, 2 and 2.
        const int n = (count - column + c.count - 1) / c.count;
        double y = 0;
        for (int k = 0; k < n; ++k) {
            // Even columns start with the tall tile and odd ones end with it; a column of one tile
            // is tall either way.
            const bool isTall = column % 2 == 0 ? k == 0 : k == n - 1;
            const double h = isTall ? tall : c.baseHeight;
            frames[column + k * c.count] = QRectF(columnX(column), y, c.tileWidth, h);
            y += h + spacing;
        }
    }
    return frames;
}

double unifiedContentHeight(const QList<QRectF>& frames)
{
    double height = 0;
    for (const QRectF& f : frames)
        height = std::max(height, f.bottom());
    return height;
}

int unifiedChunkSize(double width, double minItemWidth, double spacing, int baseChunkSize)
{
    const int columns = fittingColumns(width, minItemWidth, spacing);
    // With 4 columns, 50 becomes 48, while 3 divides to 0 and is raised to 4.
    return std::max(columns, (baseChunkSize / columns) * columns);
}

} // namespace lumaveil
