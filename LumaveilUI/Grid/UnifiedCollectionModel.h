#pragma once
// The tiles of a collection grid near the visible region: items are cut into chunks of whole rows
// stacked with `spacing` between them, and only the chunks that meet the viewport (with a margin of half a
// viewport above and below) have rows here, so a long list keeps few live delegates.
#include "LumaveilUI/Grid/UnifiedLayout.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class UnifiedCollectionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY geometryChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY geometryChanged)
    Q_PROPERTY(double minItemWidth READ minItemWidth WRITE setMinItemWidth NOTIFY geometryChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY geometryChanged)
    Q_PROPERTY(int baseChunkSize READ baseChunkSize WRITE setBaseChunkSize NOTIFY geometryChanged)
    // All items form one chunk, laid out together, whatever their number (a fixed list's one layout).
    Q_PROPERTY(bool singleChunk READ singleChunk WRITE setSingleChunk NOTIFY geometryChanged)
    Q_PROPERTY(lumaveil::CollectionGridLayout layout READ layout WRITE setLayout NOTIFY geometryChanged)
    Q_PROPERTY(double viewportY READ viewportY WRITE setViewportY NOTIFY viewportChanged)
    Q_PROPERTY(double viewportHeight READ viewportHeight WRITE setViewportHeight NOTIFY viewportChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY geometryChanged)
    // Bottom of the last chunk in content coordinates.
    Q_PROPERTY(double lastChunkBottom READ contentHeight NOTIFY geometryChanged)

public:
    enum Role { IndexRole = Qt::UserRole + 1, XRole, YRole, WidthRole, HeightRole, ChunkRole };

    explicit UnifiedCollectionModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_last - m_first; }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_count; }
    void setCount(int count);
    double width() const { return m_width; }
    void setWidth(double width);
    double minItemWidth() const { return m_minItemWidth; }
    void setMinItemWidth(double width);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    int baseChunkSize() const { return m_baseChunkSize; }
    void setBaseChunkSize(int size);
    bool singleChunk() const { return m_singleChunk; }
    void setSingleChunk(bool single);
    CollectionGridLayout layout() const { return m_layout; }
    void setLayout(CollectionGridLayout layout);
    double viewportY() const { return m_viewportY; }
    void setViewportY(double y);
    double viewportHeight() const { return m_viewportHeight; }
    void setViewportHeight(double height);
    double contentHeight() const { return m_contentHeight; }

    int firstIndex() const { return m_first; }
    int lastIndex() const { return m_last; }
    QRectF frame(int index) const;
    // The item above (`step` −1) or below (+1) `index` whose centre lies nearest to it, the vertical gap
    // weighing more than the sideways one; `index` itself where there is none.
    Q_INVOKABLE int verticalNeighbour(int index, int step) const;

Q_SIGNALS:
    void geometryChanged();
    void viewportChanged();

private:
    void relayout();
    void updateWindow();

    int m_count = 0;
    double m_width = 0;
    double m_minItemWidth = 180;
    double m_spacing = 10;
    int m_baseChunkSize = 20;
    bool m_singleChunk = false;
    CollectionGridLayout m_layout = CollectionGridLayout::grid;
    double m_viewportY = 0;
    double m_viewportHeight = 0;

    int m_chunkSize = 1;
    QList<double> m_chunkY; // top of each chunk
    QList<double> m_chunkHeight;
    QList<QRectF> m_fullChunkFrames; // frames of a full chunk (every chunk but the last shares them)
    QList<QRectF> m_lastChunkFrames;
    double m_contentHeight = 0;
    int m_first = 0;
    int m_last = 0;
};

} // namespace lumaveil
