#include "TovraniCore/Views/FocusChainOrder.h"

#include <QKeyEvent>

#include <algorithm>
#include <unordered_set>

namespace tovrani {

namespace {

bool isInside(const QQuickItem* ancestor, const QQuickItem* item)
{
    return ancestor && item && (ancestor == item || ancestor->isAncestorOf(item));
}

bool isInOverlay(const QQuickItem* item)
{
    for (; item; item = item->parentItem())
        if (item->inherits("QQuickOverlay"))
            return true;
    return false;
}

// A bound on the stops walked: a chain longer than this is left to Qt Quick.
constexpr std::size_t maxStops = 4000;

} // namespace

FocusChainOrder::~FocusChainOrder()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void FocusChainOrder::setRegion(QQuickItem* region)
{
    if (region == m_region)
        return;
    if (m_region)
        disconnect(m_region, nullptr, this, nullptr);
    m_region = region;
    if (m_region)
        connect(m_region, &QQuickItem::windowChanged, this, &FocusChainOrder::followWindow);
    followWindow();
    Q_EMIT regionChanged();
}

void FocusChainOrder::setLeadingItems(QQuickItem* items)
{
    if (items == m_leadingItems)
        return;
    m_leadingItems = items;
    Q_EMIT leadingItemsChanged();
}

void FocusChainOrder::followWindow()
{
    QQuickWindow* window = m_region ? m_region->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

std::vector<QQuickItem*> FocusChainOrder::orderedStops(QQuickItem* root, const QQuickItem* region, const QQuickItem* leadingItems)
{
    std::vector<QQuickItem*> stops;
    if (!root)
        return stops;
    std::unordered_set<QQuickItem*> seen;
    for (QQuickItem* it = root->nextItemInFocusChain(true); it && it != root && seen.insert(it).second && stops.size() < maxStops;
         it = it->nextItemInFocusChain(true))
        stops.push_back(it);
    if (!region || !leadingItems)
        return stops;
    std::vector<QQuickItem*> moved;
    std::vector<QQuickItem*> rest;
    for (QQuickItem* stop : stops)
        (isInside(leadingItems, stop) ? moved : rest).push_back(stop);
    const auto firstInRegion = std::find_if(rest.begin(), rest.end(), [&](QQuickItem* stop) { return isInside(region, stop); });
    if (moved.empty() || firstInRegion == rest.end())
        return stops;
    rest.insert(firstInRegion, moved.begin(), moved.end());
    return rest;
}

QQuickItem* FocusChainOrder::next(QQuickItem* from, bool forward) const
{
    if (!from || !m_region || !m_leadingItems || !m_region->window())
        return nullptr;
    const std::vector<QQuickItem*> stops = orderedStops(m_region->window()->contentItem(), m_region, m_leadingItems);
    const auto at = std::find(stops.begin(), stops.end(), from);
    if (at == stops.end() || stops.size() < 2)
        return nullptr;
    const std::size_t index = std::size_t(at - stops.begin());
    QQuickItem* target = stops[(index + (forward ? 1 : stops.size() - 1)) % stops.size()];
    QQuickItem* plain = from->nextItemInFocusChain(forward);
    const auto inGroups = [&](const QQuickItem* item) { return isInside(m_region, item) || isInside(m_leadingItems, item); };
    if (!inGroups(from) && !inGroups(target) && !inGroups(plain))
        return nullptr;
    return target;
}

bool FocusChainOrder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress || !m_window->isActive())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    QQuickItem* focused = m_window->activeFocusItem();
    // Popups and menus keep their own order.
    if (!focused || isInOverlay(focused))
        return false;
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    QQuickItem* target = next(focused, forward);
    if (!target)
        return false;
    target->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace tovrani
