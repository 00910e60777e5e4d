#include "LumaveilUI/Grid/CollectionGridLoader.h"

#include "LumaveilUI/Grid/PaginatedDataSource.h"

#include <QTimer>

#include <cmath>

namespace lumaveil {

void CollectionGridLoader::setLoadMoreViewHeight(double height)
{
    if (height == m_loadMoreViewHeight)
        return;
    m_loadMoreViewHeight = height;
    Q_EMIT loadMoreViewHeightChanged();
}

void CollectionGridLoader::setOnLoadMore(std::function<tovrani::Task<>()> load)
{
    m_onLoadMore = std::move(load);
    Q_EMIT canLoadMoreChanged();
}

void CollectionGridLoader::setDataSource(PaginatedDataSource* source)
{
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source)
        connect(source, &PaginatedDataSource::hasMoreDataChanged, this, &CollectionGridLoader::canLoadMoreChanged);
    Q_EMIT canLoadMoreChanged();
}

bool CollectionGridLoader::canLoadMore() const
{
    return m_onLoadMore || (m_source && m_source->hasMoreData());
}

void CollectionGridLoader::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void CollectionGridLoader::appear(int itemCount)
{
    if (itemCount == 0 && canLoadMore() && !m_loading)
        startLoad();
}

void CollectionGridLoader::scrollCheck(double remaining, int itemCount)
{
    if (!canLoadMore())
        return;
    QTimer::singleShot(0, this, [this, remaining, itemCount] { check(remaining, itemCount); });
}

void CollectionGridLoader::check(double remaining, int itemCount)
{
    if (remaining > 0.8 * m_loadMoreViewHeight || m_loading || !canLoadMore())
        return;
    // The first load waits until the view is more than 50 points past where the offset starts (0: past
    // the last chunk). After that the end sits where it was when the last load fired (scrolled straight
    // to the bottom again) and is reached every time more items came; only a load that brought none
    // waits for a 50-point move (fewer items than then is a new list).
    const bool firstLoad = !m_hasScrollLoaded;
    const bool lastLoadBroughtNothing = itemCount >= 0 && m_lastLoadItemCount && itemCount == *m_lastLoadItemCount;
    if ((firstLoad || lastLoadBroughtNothing) && std::abs(remaining - m_lastLoadOffset) <= 50)
        return;
    m_lastLoadOffset = remaining;
    m_hasScrollLoaded = true;
    m_lastLoadItemCount = itemCount >= 0 ? std::optional(itemCount) : std::nullopt;
    startLoad();
}

void CollectionGridLoader::startLoad()
{
    setLoading(true);
    tovrani::spawn(runLoad(++m_generation), QStringLiteral("Collection grid load"));
}

tovrani::Task<> CollectionGridLoader::runLoad(std::uint64_t generation)
{
    QPointer<CollectionGridLoader> self(this);
    if (m_onLoadMore)
        co_await m_onLoadMore();
    else if (m_source)
        co_await m_source->loadMore();
    if (self && m_generation == generation)
        setLoading(false);
}

} // namespace lumaveil
