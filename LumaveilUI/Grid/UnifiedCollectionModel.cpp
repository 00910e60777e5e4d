/*
 * Computes the geometry of the whole list but exposes only a window of it as rows. A changed
 * layout input runs relayout(), which rebuilds the chunk tables and empties the window; a changed
 * viewport runs only updateWindow(), which picks the chunks in reach and tells the view which rows
 * came and went. The window is the half-open item range from m_first to m_last, and a row number
 * is an item index minus m_first.
 */
#include "LumaveilUI/Grid/UnifiedCollectionModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumaveil {

QHash<int, QByteArray> UnifiedCollectionModel::roleNames() const
{
    return {{IndexRole, "itemIndex"}, {XRole, "tileX"}, {YRole, "tileY"}, {WidthRole, "tileWidth"}, {HeightRole, "tileHeight"}, {ChunkRole, "chunk"}};
}

// Frames are stored relative to their chunk's top and shifted on demand. With 50 items in chunks
// of 20, item 45 is entry 5 of chunk 2, the last one, moved down by m_chunkY[2]. An index out of
// range gives a null rectangle.
QRectF UnifiedCollectionModel::frame(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    const int chunk = index / m_chunkSize;
    const int within = index % m_chunkSize;
    const bool last = chunk == m_chunkY.size() - 1;
    const QRectF f = (last ? m_lastChunkFrames : m_fullChunkFrames).value(within);
    return f.translated(0, m_chunkY.value(chunk));
}

// Scans all items, not just the window, so the answer may have no row yet. Only the sign of `step`
// matters.
int UnifiedCollectionModel::verticalNeighbour(int index, int step) const
{
    const QRectF current = frame(index);
    if (current.isNull() || step == 0)
        return index;
    int best = index;
    double bestScore = std::numeric_limits<double>::infinity();
    for (int i = 0; i < m_count; ++i) {
        const QRectF other = frame(i);
        if (i == index)
            continue;
        // One unit of overlap is tolerated, so rounding in the frames does not rule out an
        // adjacent row.
        const bool below = other.top() >= current.bottom() - 1;
        const bool above = other.bottom() <= current.top() + 1;
        if ((step > 0 && !below) || (step < 0 && !above))
            continue;
        const double gap = step > 0 ? other.top() - current.top() : current.top() - other.top();
        // The gap runs from top to top. A tile 100 below and 30 sideways scores 430 and beats one
        // 120 straight below at 480; on a tie the lower index stays.
        const double score = gap * 4 + std::abs(other.center().x() - current.center().x());
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

QVariant UnifiedCollectionModel::data(const QModelIndex& index, int role) const
{
    // Rows count from the window's start, so a tile that stays keeps its item index when rows are
    // added or removed in front of it.
    const int item = m_first + index.row();
    if (!index.isValid() || item >= m_last)
        return {};
    const QRectF f = frame(item);
    switch (role) {
    case IndexRole: return item;
    case XRole: return f.x();
    case YRole: return f.y();
    case WidthRole: return f.width();
    case HeightRole: return f.height();
    case ChunkRole: return item / m_chunkSize;
    default: return {};
    }
}

// Each generated setter ignores an unchanged value, since relayout() resets the model and so
// discards the view's delegates. relayout() also emits geometryChanged().
#define LUMAVEIL_SETTER(name, member, type)                                                                                                          \
    void UnifiedCollectionModel::name(type value)                                                                                                    \
    {                                                                                                                                                \
        if (member == value)                                                                                                                         \
            return;                                                                                                                                  \
        member = value;                                                                                                                              \
        relayout();                                                                                                                                  \
    }
LUMAVEIL_SETTER(setCount, m_count, int)
LUMAVEIL_SETTER(setWidth, m_width, double)
LUMAVEIL_SETTER(setMinItemWidth, m_minItemWidth, double)
LUMAVEIL_SETTER(setSpacing, m_spacing, double)
LUMAVEIL_SETTER(setBaseChunkSize, m_baseChunkSize, int)
LUMAVEIL_SETTER(setSingleChunk, m_singleChunk, bool)
LUMAVEIL_SETTER(setLayout, m_layout, CollectionGridLayout)
#undef LUMAVEIL_SETTER

void UnifiedCollectionModel::setViewportY(double y)
{
    if (y == m_viewportY)
        return;
    m_viewportY = y;
    // Scrolling leaves the frames alone, so no relayout is needed.
    Q_EMIT viewportChanged();
    updateWindow();
}

void UnifiedCollectionModel::setViewportHeight(double height)
{
    if (height == m_viewportHeight)
        return;
    m_viewportHeight = height;
    Q_EMIT viewportChanged();
    updateWindow();
}

void UnifiedCollectionModel::relayout()
{
    // The floor of 1 keeps an empty single chunk from becoming a zero divisor below and in
    // frame().
    m_chunkSize = m_singleChunk ? std::max(1, m_count) : unifiedChunkSize(m_width, m_minItemWidth, m_spacing, std::max(1, m_baseChunkSize));
    // Rounds up: 50 items in chunks of 20 give 69 / 20 = 3 chunks, the last holding 50 - 40 = 10.
    const int chunks = m_count > 0 ? (m_count + m_chunkSize - 1) / m_chunkSize : 0;
    m_fullChunkFrames = unifiedItemFrames(std::min(m_chunkSize, m_count), m_layout, m_width, m_minItemWidth, m_spacing);
    const int lastCount = chunks > 0 ? m_count - (chunks - 1) * m_chunkSize : 0;
    m_lastChunkFrames = unifiedItemFrames(lastCount, m_layout, m_width, m_minItemWidth, m_spacing);
    const double fullHeight = unifiedContentHeight(m_fullChunkFrames);
    const double lastHeight = unifiedContentHeight(m_lastChunkFrames);
    m_chunkY.clear();
    m_chunkHeight.clear();
    double y = 0;
    for (int c = 0; c < chunks; ++c) {
        const double h = c == chunks - 1 ? lastHeight : fullHeight;
        m_chunkY.append(y);
        m_chunkHeight.append(h);
        // No spacing follows the last chunk, so the final y is the bottom of the content.
        y += h + (c == chunks - 1 ? 0 : m_spacing);
    }
    m_contentHeight = chunks > 0 ? y : 0;
    // Frames moved: rebuild the window's rows.
    beginResetModel();
    // An empty window also stops updateWindow() from returning early when the new range equals the
    // old one, which would leave the view without rows.
    m_first = m_last = 0;
    endResetModel();
    Q_EMIT geometryChanged();
    updateWindow();
}

void UnifiedCollectionModel::updateWindow()
{
    int first = 0, last = 0;
    if (!m_chunkY.isEmpty()) {
        // The floor of 200 matters for viewports under 400 high: a height of 300 gets 200 rather
        // than 150, and 800 gets 400.
        const double margin = std::max(0.5 * m_viewportHeight, 200.0);
        const double top = m_viewportY - margin, bottom = m_viewportY + m_viewportHeight + margin;
        int firstChunk = -1, lastChunk = -1;
        for (int c = 0; c < m_chunkY.size(); ++c) {
            if (m_chunkY[c] + m_chunkHeight[c] >= top && m_chunkY[c] <= bottom) {
                if (firstChunk < 0)
                    firstChunk = c;
                lastChunk = c;
            }
        }
        if (firstChunk >= 0) {
            first = firstChunk * m_chunkSize;
            // The last chunk may be partly filled: chunks 1 to 2 of size 20 over 50 items give 20
            // to 50, not 60.
            last = std::min(m_count, (lastChunk + 1) * m_chunkSize);
        }
    }
    if (first == m_first && last == m_last)
        return;
    // With no shared tiles, or an empty old window, there are no delegates to keep and a reset is
    // enough.
    if (first >= m_last || last <= m_first || m_first == m_last) {
        beginResetModel();
        m_first = first;
        m_last = last;
        endResetModel();
        return;
    }
    // Overlapping windows: trim and extend at each end so the shared tiles keep their delegates.
    if (first > m_first) {
        // Going from 20–60 to 40–80 removes rows 0 to 19 here and later inserts rows 20 to 39.
        // Each bound changes between its begin and end call because rowCount() is computed from
        // both.
        beginRemoveRows({}, 0, first - m_first - 1);
        m_first = first;
        endRemoveRows();
    }
    if (last < m_last) {
        // Row numbers here already use the m_first updated above, so the order of these steps
        // matters.
        beginRemoveRows({}, last - m_first, m_last - m_first - 1);
        m_last = last;
        endRemoveRows();
    }
    if (first < m_first) {
        beginInsertRows({}, 0, m_first - first - 1);
        m_first = first;
        endInsertRows();
    }
    if (last > m_last) {
        beginInsertRows({}, m_last - m_first, last - m_first - 1);
        m_last = last;
        endInsertRows();
    }
}

} // namespace lumaveil
