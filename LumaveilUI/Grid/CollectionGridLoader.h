#pragma once
// When a collection grid asks its owner for more: on showing with no items, and when the last chunk's
// bottom comes within 0.8 × the loading row's height of the visible bottom. After a load that brought
// items the next one fires as soon as the end is near again (however far the view was scrolled); after
// one that brought none (a failed page) the view must first move more than 50 points from where it
// fired. One load at a time.
#include "LumaveilUI/Grid/PaginatedDataSource.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace lumaveil {

class CollectionGridLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY canLoadMoreChanged)
    Q_PROPERTY(double loadMoreViewHeight READ loadMoreViewHeight WRITE setLoadMoreViewHeight NOTIFY loadMoreViewHeightChanged)
    Q_PROPERTY(lumaveil::PaginatedDataSource* dataSource READ dataSource WRITE setDataSource NOTIFY canLoadMoreChanged)

public:
    explicit CollectionGridLoader(QObject* parent = nullptr) : QObject(parent) {}

    bool loading() const { return m_loading; }
    double loadMoreViewHeight() const { return m_loadMoreViewHeight; }
    void setLoadMoreViewHeight(double height);
    double lastLoadOffset() const { return m_lastLoadOffset; }

    // The owner's load; absent means nothing more can be loaded.
    void setOnLoadMore(std::function<tovrani::Task<>()> load);
    // Or: a paged source, loaded while it reports more data.
    PaginatedDataSource* dataSource() const { return m_source; }
    void setDataSource(PaginatedDataSource* source);
    bool canLoadMore() const;

    // The grid came on screen; loads when it has no items.
    Q_INVOKABLE void appear(int itemCount);
    // The last chunk's bottom lies `remaining` points below the visible bottom (negative above it) with
    // `itemCount` items shown (-1: not known, every load counts as one that brought items). Checked on a
    // later turn, as the view's own geometry pass must not start work.
    Q_INVOKABLE void scrollCheck(double remaining, int itemCount = -1);

Q_SIGNALS:
    void loadingChanged();
    void canLoadMoreChanged();
    void loadMoreViewHeightChanged();

private:
    void check(double remaining, int itemCount);
    void startLoad();
    tovrani::Task<> runLoad(std::uint64_t generation);
    void setLoading(bool loading);

    std::function<tovrani::Task<>()> m_onLoadMore;
    QPointer<PaginatedDataSource> m_source;
    bool m_loading = false;
    double m_loadMoreViewHeight = 60;
    double m_lastLoadOffset = 0;
    std::optional<int> m_lastLoadItemCount; // the item count when the last scroll-triggered load fired
    bool m_hasScrollLoaded = false;
    std::uint64_t m_generation = 0;
};

} // namespace lumaveil
