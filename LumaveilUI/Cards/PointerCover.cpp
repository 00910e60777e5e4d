#include "LumaveilUI/Cards/PointerCover.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace lumaveil {

namespace {

// The popup's own close policy flags (Popup.ClosePolicy).
constexpr int closeOnPressOutside = 0x1;
constexpr int closeOnPressOutsideParent = 0x2;

bool isOverlay(const QQuickItem* item)
{
    return item->inherits("QQuickOverlay");
}

bool contains(const QQuickItem* item, QPointF scenePoint)
{
    return item->contains(item->mapFromScene(scenePoint));
}

// An open popup shown in the overlay, by its item there (its item is the popup's child); none for a dim.
QObject* popupOf(const QQuickItem* overlayChild)
{
    QObject* popup = overlayChild->parent();
    if (!popup || !popup->inherits("QQuickPopup") || !overlayChild->isVisible() || !popup->property("opened").toBool())
        return nullptr;
    return popup;
}

struct OpenPopup {
    QObject* popup = nullptr;
    const QQuickItem* item = nullptr;
};

QList<OpenPopup> openPopups(const QQuickItem* overlay)
{
    QList<OpenPopup> popups;
    for (const QQuickItem* child : overlay->childItems())
        if (QObject* popup = popupOf(child))
            popups.append({popup, child});
    return popups;
}

// Whether a popup that is not modal closes on a press at that point (outside it, and outside its parent
// where only a press outside that closes it). Tool tips never hold a press.
bool closesOnPressAt(const OpenPopup& open, QPointF scenePoint)
{
    if (open.popup->inherits("QQuickToolTip") || open.popup->property("modal").toBool())
        return false;
    const int policy = open.popup->property("closePolicy").toInt();
    if (policy & closeOnPressOutside)
        return true;
    if (policy & closeOnPressOutsideParent) {
        const auto* parent = open.popup->property("parent").value<QQuickItem*>();
        return !parent || !contains(parent, scenePoint);
    }
    return false;
}

// Whether one of the overlay's popups takes that point (outside every popup's own area).
bool overlayTakes(const QQuickItem* overlay, QPointF scenePoint)
{
    const QList<OpenPopup> popups = openPopups(overlay);
    return std::any_of(popups.cbegin(), popups.cend(), [&](const OpenPopup& open) {
        return !open.popup->inherits("QQuickToolTip") && (open.popup->property("modal").toBool() || closesOnPressAt(open, scenePoint));
    });
}

// Whether a press can reach the item: it takes mouse buttons or has a pointer handler (a hover handler
// only watches).
bool takesPresses(const QQuickItem* item)
{
    if (item->acceptedMouseButtons() != Qt::NoButton)
        return true;
    const QObjectList& children = item->children();
    return std::any_of(children.cbegin(), children.cend(), [](const QObject* child) {
        return child->inherits("QQuickPointerHandler") && !child->inherits("QQuickHoverHandler") && child->property("enabled").toBool();
    });
}

bool takesPointer(const QQuickItem* item)
{
    return item->acceptHoverEvents() || takesPresses(item);
}

// Children in paint order, the topmost last.
QList<QQuickItem*> paintOrder(const QQuickItem* item)
{
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    return children;
}

QQuickItem* takerIn(QQuickItem* item, QPointF scenePoint, QSet<const QQuickItem*>* passed)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const bool over = contains(item, scenePoint);
    if (item->clip() && !over)
        return nullptr;
    const QList<QQuickItem*> children = paintOrder(item);
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        if (QQuickItem* found = takerIn(*child, scenePoint, passed))
            return found;
    if (isOverlay(item))
        return overlayTakes(item, scenePoint) ? item : nullptr;
    if (!over)
        return nullptr;
    if (takesPointer(item))
        return item;
    if (passed)
        passed->insert(item);
    return nullptr;
}

// The items over the point below `item` that a press could reach though the pointer does not reach them.
void collectUnreached(QQuickItem* item, QPointF scenePoint, const QQuickItem* taker, QList<QQuickItem*>& found)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    const bool over = contains(item, scenePoint);
    if (item->clip() && !over)
        return;
    for (QQuickItem* child : paintOrder(item))
        collectUnreached(child, scenePoint, taker, found);
    if (over && takesPresses(item) && !pointerReaches(item, taker))
        found.append(item);
}

} // namespace

QQuickItem* pointerTakerAt(QQuickWindow* window, QPointF scenePoint, QSet<const QQuickItem*>* passed)
{
    if (!window || !window->contentItem())
        return nullptr;
    return takerIn(window->contentItem(), scenePoint, passed);
}

bool pointerReaches(const QQuickItem* item, const QQuickItem* taker)
{
    return !taker || taker == item || item->isAncestorOf(taker) || taker->isAncestorOf(item);
}

bool pointerReachesAt(const QQuickItem* item, QPointF scenePoint)
{
    return item->window() && pointerReaches(item, pointerTakerAt(item->window(), scenePoint));
}

void PointerRule::install()
{
    static PointerRule* rule = nullptr;
    if (rule || !QCoreApplication::instance())
        return;
    rule = new PointerRule;
    rule->moveToThread(QCoreApplication::instance()->thread());
    QCoreApplication::instance()->installEventFilter(rule);
}

bool PointerRule::press(QQuickWindow* window, QPointF scenePoint)
{
    const QList<QQuickItem*> layers = window->contentItem()->childItems();
    const auto overlay = std::find_if(layers.cbegin(), layers.cend(), [](const QQuickItem* child) { return isOverlay(child) && child->isVisible(); });
    if (overlay == layers.cend())
        return false;
    const QList<OpenPopup> popups = openPopups(*overlay);
    // A press on a popup is the popup's (it closes the ones over it itself).
    if (std::any_of(popups.cbegin(), popups.cend(), [&](const OpenPopup& open) { return contains(open.item, scenePoint); }))
        return false;
    QList<QPointer<QObject>> closing;
    for (const OpenPopup& open : popups)
        if (closesOnPressAt(open, scenePoint))
            closing.append(open.popup);
    for (const QPointer<QObject>& popup : closing)
        if (popup)
            QMetaObject::invokeMethod(popup, "close");
    return !closing.isEmpty();
}

void PointerRule::shutUnder(QQuickWindow* window, QPointF scenePoint)
{
    const QQuickItem* taker = pointerTakerAt(window, scenePoint);
    if (!taker || !window->contentItem())
        return;
    QList<QQuickItem*> unreached;
    collectUnreached(window->contentItem(), scenePoint, taker, unreached);
    for (QQuickItem* item : std::as_const(unreached)) {
        m_shut.append({item, item->containmentMask()});
        item->setContainmentMask(&m_noPoint);
    }
    if (!unreached.isEmpty())
        QTimer::singleShot(0, this, &PointerRule::reopen);
}

void PointerRule::reopen()
{
    const QList<Shut> shut = std::exchange(m_shut, {});
    for (const Shut& entry : shut)
        if (entry.item && entry.item->containmentMask() == &m_noPoint)
            entry.item->setContainmentMask(entry.mask);
}

bool PointerRule::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (!window)
            return false;
        // The press before has been delivered.
        reopen();
        Dismissal& state = m_dismissal[window];
        if (event->type() == QEvent::MouseButtonRelease) {
            if (state != Dismissal::releasePending)
                return false;
            state = Dismissal::pairPending;
            return true;
        }
        const QPointF scenePoint = static_cast<QMouseEvent*>(event)->scenePosition();
        if (event->type() == QEvent::MouseButtonDblClick) {
            const bool completesDismissal = state == Dismissal::doubleClickPending;
            state = Dismissal::none;
            if (!completesDismissal)
                shutUnder(window, scenePoint);
            return completesDismissal;
        }
        if (press(window, scenePoint)) {
            state = Dismissal::releasePending;
            return true;
        }
        state = state == Dismissal::pairPending ? Dismissal::doubleClickPending : Dismissal::none;
        shutUnder(window, scenePoint);
        return false;
    }
    case QEvent::Wheel: {
        if (auto* window = qobject_cast<QQuickWindow*>(watched)) {
            // The wheel or press before has been delivered.
            reopen();
            const QPointF scenePoint = static_cast<QWheelEvent*>(event)->scenePosition();
            m_wheelPassed.clear();
            m_wheelTaker = pointerTakerAt(window, scenePoint, &m_wheelPassed);
            // A scroll bar scrolls the view it lies beside.
            const bool guarded = m_wheelTaker && !m_wheelTaker->inherits("QQuickScrollBar") && !m_wheelTaker->inherits("QQuickScrollIndicator");
            m_wheel = guarded ? event : nullptr;
            m_wheelTimestamp = static_cast<QWheelEvent*>(event)->timestamp();
            // Qt Quick offers a wheel to everything under the point, the items and handlers under the taker
            // before the views that hold it: those contain no point while it is delivered.
            if (guarded)
                shutUnder(window, scenePoint);
            return false;
        }
        if (event != m_wheel || static_cast<QWheelEvent*>(event)->timestamp() != m_wheelTimestamp || !m_wheelTaker)
            return false;
        const auto* item = qobject_cast<const QQuickItem*>(watched);
        if (!item || m_wheelPassed.contains(item) || pointerReaches(item, m_wheelTaker))
            return false;
        // Under what takes the wheel: this item does not get it, and the event, left unaccepted, goes on
        // to the views that hold the taker.
        event->ignore();
        return true;
    }
    default: return false;
    }
}

} // namespace lumaveil
