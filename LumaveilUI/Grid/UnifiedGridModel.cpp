/*
 * Tracks the grid page's loading, refresh and item state and asks its owner for work through
 * signals. The owner answers a refreshRequested() by calling refreshFinished().
 */
#include "LumaveilUI/Grid/UnifiedGridModel.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace lumaveil {

int unifiedGridColumnCount(double width)
{
    // N columns have N - 1 gaps, so one gap is added to the width: 440 gives 450 / 150 = 3
    // columns, 439 gives 2.
    const double estimate = (width + UnifiedGridModel::spacing) / (UnifiedGridModel::minColumnWidth + UnifiedGridModel::spacing);
    if (!std::isfinite(estimate) || estimate < 1)
        return 1;
    return int(estimate);
}

void UnifiedGridModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT stateChanged();
}

void UnifiedGridModel::setHasRefresh(bool has)
{
    if (has == m_hasRefresh)
        return;
    m_hasRefresh = has;
    Q_EMIT stateChanged();
}

void UnifiedGridModel::setItemCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT stateChanged();
}

void UnifiedGridModel::measureWidth(double width)
{
    const int count = unifiedGridColumnCount(width);
    if (m_reported == count)
        return;
    QTimer::singleShot(0, this, [this, count] {
        // Several measurements can queue the same count before the first callback runs; only one
        // may report it.
        if (m_reported == count)
            return;
        m_reported = count;
        Q_EMIT columnCountChanged(count);
    });
}

void UnifiedGridModel::appear()
{
    // Without a refresh the appearance is not recorded, so a later call can still start it.
    if (m_appeared || !m_hasRefresh)
        return;
    m_appeared = true;
    startRefresh();
}

void UnifiedGridModel::refresh()
{
    startRefresh();
}

void UnifiedGridModel::startRefresh()
{
    if (m_refreshing)
        Q_EMIT refreshCancelled();
    // Set before the request goes out, so an owner that finishes inside the signal is not ignored
    // by refreshFinished().
    m_refreshing = true;
    Q_EMIT stateChanged();
    if (m_hasRefresh)
        Q_EMIT refreshRequested();
    else
        refreshFinished();
}

void UnifiedGridModel::refreshFinished()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    Q_EMIT stateChanged();
}

} // namespace lumaveil
