#pragma once
// The unified grid page's own state: the column count told to its owner once per change (on a later
// turn, never inside layout), the refresh state and when the empty state may show.
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

// Columns of at least 140 points with 10-point gaps.
int unifiedGridColumnCount(double width);

class UnifiedGridModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading WRITE setLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY stateChanged)
    Q_PROPERTY(bool hasAppeared READ hasAppeared NOTIFY stateChanged)
    Q_PROPERTY(bool hasRefresh READ hasRefresh WRITE setHasRefresh NOTIFY stateChanged)
    Q_PROPERTY(int itemCount READ itemCount WRITE setItemCount NOTIFY stateChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY stateChanged)

public:
    static constexpr double minColumnWidth = 140;
    static constexpr double spacing = 10;
    static constexpr double sectionInset = 20;

    explicit UnifiedGridModel(QObject* parent = nullptr) : QObject(parent) {}

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    bool isRefreshing() const { return m_refreshing; }
    bool hasAppeared() const { return m_appeared; }
    bool hasRefresh() const { return m_hasRefresh; }
    void setHasRefresh(bool has);
    int itemCount() const { return m_count; }
    void setItemCount(int count);
    bool showsEmptyState() const { return m_count == 0 && !m_loading && !m_refreshing && m_appeared; }

    // The column count of a grid this wide (unifiedGridColumnCount).
    Q_INVOKABLE int columnsFor(double width) const { return unifiedGridColumnCount(width); }
    // Measures the grid's width; a changed count reaches columnCountChanged on a later turn.
    Q_INVOKABLE void measureWidth(double width);
    // The first appearance starts the initial load (emits refreshRequested) when a refresh exists.
    Q_INVOKABLE void appear();
    // A refresh request: the earlier refresh is superseded (refreshCancelled), a new one requested.
    Q_INVOKABLE void refresh();
    // The owner's refresh returned (cancelled ones included).
    Q_INVOKABLE void refreshFinished();
    std::optional<int> reportedColumnCount() const { return m_reported; }

Q_SIGNALS:
    void stateChanged();
    void columnCountChanged(int count);
    void refreshRequested();
    void refreshCancelled();

private:
    void startRefresh();
    bool m_loading = false;
    bool m_refreshing = false;
    bool m_appeared = false;
    bool m_hasRefresh = false;
    int m_count = 0;
    std::optional<int> m_reported;
};

} // namespace lumaveil
