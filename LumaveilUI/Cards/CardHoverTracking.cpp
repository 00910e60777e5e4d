/*
 * Turns pointer events and window changes into hover and location signals for one item. Live
 * events arrive through pointerEvent, while a queued refresh reads the monitor's stored position
 * when the switch, the window or its activity changed without the pointer moving. Both paths test
 * the point with containsScenePoint and set m_isHovering through startHover and endHover. The
 * scroll-aware subclass adds its own conditions through effectiveEnabled and calls applyEnabled
 * after changing one of them.
 */
#include "LumaveilUI/Cards/CardHoverTracking.h"

#include "LumaveilUI/Cards/PointerCover.h"

#include <QPointer>
#include <QQuickWindow>

namespace lumaveil {

namespace {
// Shared by all views in the process. Changing it starts or ends no hover by itself; it is read at
// the next event, refresh or activity change.
bool requiresActive = true;
}

void CardHoverTrackingView::setRequiresActiveWindow(bool required)
{
    requiresActive = required;
}

bool CardHoverTrackingView::requiresActiveWindow()
{
    return requiresActive;
}

CardHoverTrackingView::CardHoverTrackingView(QQuickItem* parent) : QQuickItem(parent) {}

CardHoverTrackingView::~CardHoverTrackingView()
{
    // The monitor keeps a plain pointer to the listener, so the view has to be taken out before it
    // is gone. For a view that was never added this does nothing.
    CardPointerMonitor::shared().removeListener(this);
}

void CardHoverTrackingView::setTrackingEnabled(bool enabled)
{
    if (m_requestedEnabled == enabled)
        return;
    m_requestedEnabled = enabled;
    Q_EMIT isEnabledChanged();
    applyEnabled();
}

// Has to run after any change in what effectiveEnabled() reads, because pointerEvent looks only at
// the stored result. A refresh is queued only on the step from off to on; a repeated call while on
// changes nothing.
void CardHoverTrackingView::applyEnabled()
{
    const bool was = m_isTrackingEnabled;
    m_isTrackingEnabled = effectiveEnabled();
    if (!m_isTrackingEnabled)
        endHover(false); // the owner reports the end of hover itself
    else if (!was)
        scheduleHoverRefresh();
}

void CardHoverTrackingView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // Drops the link to the previous window, whose activity must no longer start or end a hover
    // here.
    QObject::disconnect(m_activeConnection);
    if (value.window) {
        // The registration is not tied to a window, since pointerEvent compares windows itself, so
        // one entry serves until the view has no window.
        if (!m_listening) {
            CardPointerMonitor::shared().addListener(this, this);
            m_listening = true;
        }
        // Tracking holds only in the active window: losing it ends the hover, regaining it looks again.
        m_activeConnection = connect(value.window, &QWindow::activeChanged, this, [this] {
            if (!requiresActive)
                return;
            if (window() && window()->isActive())
                scheduleHoverRefresh();
            else if (m_isHovering)
                endHover(true);
        });
        scheduleHoverRefresh();
    } else {
        CardPointerMonitor::shared().removeListener(this);
        m_listening = false;
        // Reported on the next turn: an item leaving its window may be on its way out altogether.
        if (m_isHovering) {
            // endHover(true) would send both signals at once; here the property changes now and
            // only hoverChanged(false) waits.
            m_isHovering = false;
            Q_EMIT isHoveringChanged();
            QPointer<CardHoverTrackingView> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self)
                        Q_EMIT self->hoverChanged(false);
                },
                Qt::QueuedConnection);
        }
    }
}

bool CardHoverTrackingView::containsScenePoint(QPointF scenePoint, const QQuickItem* taker) const
{
    return window() && (!requiresActive || window()->isActive()) && cardItemVisiblyContains(this, scenePoint) && pointerReaches(this, taker);
}

void CardHoverTrackingView::pointerTakerChanged(QWindow* window, QQuickItem* taker)
{
    if (m_isHovering && window == this->window() && !pointerReaches(this, taker))
        scheduleHoverRefresh();
}

bool CardHoverTrackingView::pointerEvent(const Event& event)
{
    // A leave event of another window is passed over: the pointer may have just come from there
    // into this one, and the hover has to survive that.
    if (event.window != window()) {
        // An event of another window ends the hover.
        if (m_isHovering && event.kind != Kind::exitWindow)
            endHover(true);
        return false;
    }
    if (event.kind == Kind::exitWindow) {
        if (m_isHovering)
            endHover(true);
        return false;
    }
    if (!m_isTrackingEnabled)
        return false;
    // The kind of event is not looked at, so presses and releases update hover and location just
    // as moves do.
    if (containsScenePoint(event.scenePosition, event.taker)) {
        if (!m_isHovering)
            startHover();
        // Sent after hoverChanged(true), so an owner knows of the hover before its first location.
        // With the view's origin at scene (100, 50) and no scaling, a pointer at (130, 70) is
        // reported as (30, 20).
        Q_EMIT locationChanged(mapFromScene(event.scenePosition));
    } else if (m_isHovering) {
        endHover(true);
    }
    return false;
}

void CardHoverTrackingView::startHover()
{
    // Set before the signals, so that a handler reading isHovering sees the new value.
    m_isHovering = true;
    Q_EMIT isHoveringChanged();
    Q_EMIT hoverChanged(true);
}

void CardHoverTrackingView::endHover(bool report)
{
    if (!m_isHovering)
        return;
    m_isHovering = false;
    Q_EMIT isHoveringChanged();
    if (report)
        Q_EMIT hoverChanged(false);
}

void CardHoverTrackingView::scheduleHoverRefresh()
{
    // Queued calls may pile up, but each reads the state at the time it runs, and Qt drops them if
    // the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { refreshHoverFromCurrentMouseLocation(); }, Qt::QueuedConnection);
}

void CardHoverTrackingView::refreshHoverFromCurrentMouseLocation()
{
    // Checked again here, as the view may have been switched off or left its window since the call
    // was queued.
    if (!m_isTrackingEnabled || !window())
        return;
    const std::optional<QPointF> position = CardPointerMonitor::shared().lastPosition(window());
    if (!position || !containsScenePoint(*position, pointerTakerAt(window(), *position))) {
        if (m_isHovering)
            endHover(true);
        return;
    }
    if (!m_isHovering)
        startHover();
    Q_EMIT locationChanged(mapFromScene(*position));
}

// MARK: - Scroll-aware

CardScrollAwareHoverTrackingView::CardScrollAwareHoverTrackingView(QQuickItem* parent) : CardHoverTrackingView(parent) {}

void CardScrollAwareHoverTrackingView::setDisabled(bool disabled)
{
    if (m_disabled == disabled)
        return;
    m_disabled = disabled;
    Q_EMIT disabledChanged();
    applyEnabled();
}

bool CardScrollAwareHoverTrackingView::effectiveEnabled() const
{
    // isTrackingEnabled() is the requested switch, not the one in force, so the result does not
    // depend on its own earlier value.
    return isTrackingEnabled() && !m_disabled && !m_scrolling;
}

void CardScrollAwareHoverTrackingView::componentComplete()
{
    CardHoverTrackingView::componentComplete();
    m_observer.observe(this, [this] { scrollingMayHaveChanged(); });
    // Called once by hand, so that a scroll already under way is picked up without waiting for the
    // observer's next call.
    scrollingMayHaveChanged();
}

void CardScrollAwareHoverTrackingView::itemChange(ItemChange change, const ItemChangeData& value)
{
    CardHoverTrackingView::itemChange(change, value);
    // Before completion this is skipped, and componentComplete does the same work.
    if (change == ItemSceneChange && value.window && isComponentComplete()) {
        m_observer.observe(this, [this] { scrollingMayHaveChanged(); });
        scrollingMayHaveChanged();
    }
}

void CardScrollAwareHoverTrackingView::scrollingMayHaveChanged()
{
    const bool scrolling = m_observer.isScrolling();
    if (scrolling == m_scrolling)
        return;
    // Must be stored before applyEnabled, which reads it through effectiveEnabled. The
    // hoverChanged(false) below goes out even if no hover was running, so owners have to accept a
    // repeated false.
    m_scrolling = scrolling;
    Q_EMIT isScrollingChanged();
    applyEnabled();
    // The tracking view, switched off, says nothing: the owner learns here that hover ended.
    if (scrolling)
        Q_EMIT hoverChanged(false);
}

} // namespace lumaveil
