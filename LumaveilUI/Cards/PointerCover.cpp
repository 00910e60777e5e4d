#include "LumaveilUI/Cards/PointerCover.h"

#include "LumaveilUI/Cards/CardPromotionInteractionExclusion.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

#include <algorithm>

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

bool takesPointer(const QQuickItem* item)
{
    if (item->acceptedMouseButtons() != Qt::NoButton || item->acceptHoverEvents() || qobject_cast<const CardPromotionInteractionExclusion*>(item))
        return true;
    // A hover handler only watches: what lies under it still takes the pointer.
    const QObjectList& children = item->children();
    return std::any_of(children.cbegin(), children.cend(), [](const QObject* child) {
        return child->inherits("QQuickPointerHandler") && !child->inherits("QQuickHoverHandler") && child->property("enabled").toBool();
    });
}

QQuickItem* takerIn(QQuickItem* item, QPointF scenePoint, QSet<const QQuickItem*>* passed)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const bool over = contains(item, scenePoint);
    if (item->clip() && !over)
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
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

bool PointerRule::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (!window)
            return false;
        Dismissal& state = m_dismissal[window];
        if (event->type() == QEvent::MouseButtonRelease) {
            if (state != Dismissal::releasePending)
                return false;
            state = Dismissal::pairPending;
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            const bool completesDismissal = state == Dismissal::doubleClickPending;
            state = Dismissal::none;
            return completesDismissal;
        }
        if (press(window, static_cast<QMouseEvent*>(event)->scenePosition())) {
            state = Dismissal::releasePending;
            return true;
        }
        state = state == Dismissal::pairPending ? Dismissal::doubleClickPending : Dismissal::none;
        return false;
    }
    case QEvent::Wheel: {
        if (auto* window = qobject_cast<QQuickWindow*>(watched)) {
            m_wheelPassed.clear();
            m_wheelTaker = pointerTakerAt(window, static_cast<QWheelEvent*>(event)->scenePosition(), &m_wheelPassed);
            // A scroll bar scrolls the view it lies beside.
            const bool guarded = m_wheelTaker && !m_wheelTaker->inherits("QQuickScrollBar") && !m_wheelTaker->inherits("QQuickScrollIndicator");
            m_wheel = guarded ? event : nullptr;
            m_wheelTimestamp = static_cast<QWheelEvent*>(event)->timestamp();
            return false;
        }
        if (event != m_wheel || static_cast<QWheelEvent*>(event)->timestamp() != m_wheelTimestamp || !m_wheelTaker)
            return false;
        const auto* item = qobject_cast<const QQuickItem*>(watched);
        if (!item || m_wheelPassed.contains(item) || pointerReaches(item, m_wheelTaker))
            return false;
        // Under what takes the wheel: it goes no further.
        event->accept();
        return true;
    }
    default: return false;
    }
}

} // namespace lumaveil
