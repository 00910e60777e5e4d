#pragma once
// A paged source of grid items. Loads are serialised: a loadMore() before or during loadInitialData()
// waits for it and then fetches only while more data exists; a loadMore() during another joins it, so
// no page is fetched twice or out of order. Errors stay inside the subclass.
#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>

namespace lumaveil {

class PaginatedDataSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A paged source is made by its page")
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasMoreData READ hasMoreData NOTIFY hasMoreDataChanged)

public:
    explicit PaginatedDataSource(QObject* parent = nullptr);
    ~PaginatedDataSource() override;

    const QVariantList& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    bool isLoading() const { return m_loading > 0; }
    bool hasMoreData() const { return m_hasMoreData; }
    bool hasLoadedInitialData() const { return m_initialDone; }

    tovrani::Task<> loadInitialData();
    tovrani::Task<> loadMore();
    // Forgets everything and loads from the first page again.
    tovrani::Task<> refresh();

    Q_INVOKABLE void startInitialLoad();
    Q_INVOKABLE void startLoadMore();
    Q_INVOKABLE void startRefresh();

Q_SIGNALS:
    void itemsChanged();
    void loadingChanged();
    void hasMoreDataChanged();

protected:
    // Fetch the first page (after a reset) or the next one, appending through appendItems().
    virtual tovrani::Task<> fetchFirstPage() = 0;
    virtual tovrani::Task<> fetchNextPage() = 0;
    // Forget the subclass's paging position.
    virtual void resetPaging() {}
    void appendItems(const QVariantList& items);
    void setHasMoreData(bool more);

private:
    struct Queue;
    struct InitialWait;
    void finishInitial();
    void beginLoading();
    void endLoading();

    QVariantList m_items;
    bool m_hasMoreData = true;
    int m_loading = 0;
    bool m_initialStarted = false;
    bool m_initialDone = false;
    bool m_moreRunning = false;
    std::uint64_t m_moreCompleted = 0;
    std::unique_ptr<Queue> m_queue;
};

} // namespace lumaveil
