#include "TovraniCore/Views/FocusChainOrder.h"

#include "TovraniCore/Views/ModalFocusScope.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <unordered_set>

namespace tovrani {

namespace {

bool isInside(const QQuickItem* ancestor, const QQuickItem* item)
{
    return ancestor && item && (ancestor == item || ancestor->isAncestorOf(item));
}

// Popups and menus keep their own order, and a modal card its own (its scope moves the focus).
bool keepsItsOwnOrder(const QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickOverlay"))
            return true;
        if (const auto* scope = qobject_cast<const ModalFocusScope*>(item); scope && scope->isActive() && scope->isVisible())
            return true;
    }
    return false;
}

// Whether an ancestor of `item` is a stop (a list whose current card holds the focus): Qt Quick moves on
// from that stop.
bool insideStop(const QQuickItem* item)
{
    for (const QQuickItem* it = item->parentItem(); it; it = it->parentItem())
        if (it->activeFocusOnTab())
            return true;
    return false;
}

// Items on their way out; few at a time (a page or two sliding away).
std::vector<QPointer<QQuickItem>>& passedOverItems()
{
    static std::vector<QPointer<QQuickItem>> items;
    return items;
}

// A bound on the stops walked: a chain longer than this is left to Qt Quick.
constexpr std::size_t maxStops = 4000;

// The Tab stops below `root` in Qt Quick's order; empty where there are more than the bound.
std::vector<QQuickItem*> plainStops(QQuickItem* root)
{
    std::vector<QQuickItem*> stops;
    if (!root)
        return stops;
    std::unordered_set<QQuickItem*> seen;
    for (QQuickItem* it = root->nextItemInFocusChain(true); it && it != root && seen.insert(it).second; it = it->nextItemInFocusChain(true)) {
        if (stops.size() == maxStops)
            return {};
        stops.push_back(it);
    }
    return stops;
}

// `stops` with those inside `leadingItems` moved right before the first inside `region`; `extra` (an
// item that is no stop, placed among them) counts as neither group's unless it lies inside
// `leadingItems`. Unchanged where either group has no stop of its own.
std::vector<QQuickItem*> reordered(
    const std::vector<QQuickItem*>& stops, const QQuickItem* region, const QQuickItem* leadingItems, const QQuickItem* extra = nullptr)
{
    if (!region || !leadingItems)
        return stops;
    std::vector<QQuickItem*> moved;
    std::vector<QQuickItem*> rest;
    for (QQuickItem* stop : stops)
        (isInside(leadingItems, stop) ? moved : rest).push_back(stop);
    const auto firstInRegion = std::find_if(rest.begin(), rest.end(), [&](QQuickItem* stop) { return stop != extra && isInside(region, stop); });
    const bool movesAStop = std::any_of(moved.begin(), moved.end(), [&](QQuickItem* stop) { return stop != extra; });
    if (!movesAStop || firstInRegion == rest.end())
        return stops;
    rest.insert(firstInRegion, moved.begin(), moved.end());
    return rest;
}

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

void FocusChainOrder::setPassedOver(QQuickItem* item, bool passedOver)
{
    auto& items = passedOverItems();
    items.erase(std::remove_if(items.begin(), items.end(), [item](const QPointer<QQuickItem>& it) { return !it || it == item; }), items.end());
    if (item && passedOver)
        items.emplace_back(item);
}

bool FocusChainOrder::isPassedOver(const QQuickItem* item)
{
    const auto& items = passedOverItems();
    return std::any_of(items.begin(), items.end(), [item](const QPointer<QQuickItem>& it) { return isInside(it, item); });
}

std::vector<QQuickItem*> FocusChainOrder::orderedStops(QQuickItem* root, const QQuickItem* region, const QQuickItem* leadingItems)
{
    std::vector<QQuickItem*> stops = reordered(plainStops(root), region, leadingItems);
    stops.erase(std::remove_if(stops.begin(), stops.end(), [](QQuickItem* stop) { return isPassedOver(stop); }), stops.end());
    return stops;
}

QQuickItem* FocusChainOrder::next(QQuickItem* from, bool forward) const
{
    if (!from || !m_region || !m_leadingItems || !m_region->window() || from->window() != m_region->window())
        return nullptr;
    std::vector<QQuickItem*> stops = plainStops(m_region->window()->contentItem());
    // An item that is no stop stands where the item tree puts it: right before the stop Tab reaches
    // from it.
    const QQuickItem* extra = nullptr;
    if (std::find(stops.begin(), stops.end(), from) == stops.end()) {
        const auto after = std::find(stops.begin(), stops.end(), from->nextItemInFocusChain(true));
        if (after == stops.end())
            return nullptr;
        stops.insert(after, from);
        extra = from;
    }
    const std::vector<QQuickItem*> order = reordered(stops, m_region, m_leadingItems, extra);
    // Qt Quick moves on from a focused item that is neither a stop nor inside one (a page given the
    // focus) from the window's first stop or its last: the order goes on from where the item stands.
    const bool outsideStops = extra && !insideStop(from);
    // Elsewhere, where nothing moves, the item tree's order is Qt Quick's to follow.
    if ((order == stops && !outsideStops) || order.size() < (extra ? 3u : 2u))
        return nullptr;
    const std::size_t index = std::size_t(std::find(order.begin(), order.end(), from) - order.begin());
    const std::size_t step = forward ? 1 : order.size() - 1;
    std::size_t at = (index + step) % order.size();
    for (std::size_t passed = 0; passed < order.size() && order[at] != from && isPassedOver(order[at]); ++passed)
        at = (at + step) % order.size();
    QQuickItem* target = order[at];
    QQuickItem* plain = from->nextItemInFocusChain(forward);
    const auto inGroups = [&](const QQuickItem* item) { return isInside(m_region, item) || isInside(m_leadingItems, item); };
    if (target == from || (!outsideStops && !inGroups(from) && !inGroups(target) && !inGroups(plain)))
        return nullptr;
    return target;
}

bool FocusChainOrder::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pressingOn || watched != m_window || event->type() != QEvent::KeyPress || !m_window->isActive())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    QQuickItem* focused = m_window->activeFocusItem();
    if (!focused || keepsItsOwnOrder(focused))
        return false;
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    if (QQuickItem* target = next(focused, forward)) {
        target->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    const auto& passedOver = passedOverItems();
    if (std::none_of(passedOver.begin(), passedOver.end(), [this](const QPointer<QQuickItem>& item) { return item && item->window() == m_window; }))
        return false;
    // Qt Quick moves the focus; where it lands inside an item on its way out, the key is pressed on.
    m_pressingOn = true;
    QQuickItem* before = focused;
    for (int pass = 0; pass < int(maxStops); ++pass) {
        QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
        QCoreApplication::sendEvent(m_window, &again);
        QQuickItem* now = m_window->activeFocusItem();
        if (!now || now == before || !isPassedOver(now) || isPassedOver(focused))
            break;
        before = now;
    }
    m_pressingOn = false;
    return true;
}

} // namespace tovrani
