/*
 * Turns hover, mouse, wheel and zoom gesture events into signals for the options that are switched
 * on. Handlers accept their event and update the pointer tracking first, and then ask wants()
 * whether to emit, so a disabled view stays silent but still takes its input. Hover and plain
 * moves also need an active window; presses and drags do not. Positions have their origin at the
 * bottom left, and movement is measured between scene positions, which a moving item does not
 * disturb.
 */
#include "TovraniCore/Pointer/InteractionView.h"

#include <QNativeGestureEvent>
#include <QQuickWindow>
#include <QWheelEvent>

#include <cmath>

namespace tovrani {

namespace {

// A line of a wheel without pixel deltas, in points.
constexpr qreal pointsPerWheelLine = 10.0;

// Momentum scrolling and wheels that report no phase both end up as NoPhase.
int phaseOf(Qt::ScrollPhase phase)
{
    switch (phase) {
    case Qt::ScrollBegin: return InteractionView::Began;
    case Qt::ScrollUpdate: return InteractionView::Changed;
    case Qt::ScrollEnd: return InteractionView::Ended;
    default: return InteractionView::NoPhase;
    }
}

} // namespace

InteractionView::InteractionView(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(this, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        if (!window)
            return;
        // Leaving an inactive window ends the hover, as the pointer stops being tracked.
        connect(window, &QWindow::activeChanged, this, [this] {
            // hoverLeaveEvent() stays silent in an inactive window, so without this a hover
            // interrupted by deactivation would never be reported as ended.
            if (!windowIsActive() && isUnderMouse() && wants(Hover) && m_isInteractionEnabled)
                Q_EMIT hoverChanged(false);
        });
    });
}

void InteractionView::setOptions(int options)
{
    if (options == m_options)
        return;
    m_options = options;
    updateTracking();
    Q_EMIT optionsChanged();
}

void InteractionView::setDragThreshold(qreal threshold)
{
    if (threshold == m_dragThreshold)
        return;
    m_dragThreshold = threshold;
    Q_EMIT dragThresholdChanged();
}

void InteractionView::setInteractionEnabled(bool enabled)
{
    if (enabled == m_isInteractionEnabled)
        return;
    m_isInteractionEnabled = enabled;
    Q_EMIT interactionEnabledChanged();
}

void InteractionView::updateTracking()
{
    // Plain moves arrive as hover events too, so either option needs them.
    setAcceptHoverEvents((m_options & (Hover | MouseMoved)) != 0);
}

bool InteractionView::wants(Option option) const
{
    return m_isInteractionEnabled && (m_options & option);
}

bool InteractionView::windowIsActive() const
{
    return window() && window()->isActive();
}

QPointF InteractionView::location(QPointF itemPosition) const
{
    // Flips y: in an item 100 high, a position 30 from the top becomes 70 from the bottom.
    return {itemPosition.x(), height() - itemPosition.y()};
}

void InteractionView::setDragging(bool dragging)
{
    if (dragging == m_isDragging)
        return;
    m_isDragging = dragging;
    Q_EMIT isDraggingChanged();
}

void InteractionView::hoverEnterEvent(QHoverEvent* event)
{
    QQuickItem::hoverEnterEvent(event);
    m_lastScenePosition = event->scenePosition();
    m_hasLastScenePosition = true;
    if (wants(Hover) && windowIsActive())
        Q_EMIT hoverChanged(true);
}

void InteractionView::hoverLeaveEvent(QHoverEvent* event)
{
    QQuickItem::hoverLeaveEvent(event);
    // Forgetting the position makes the delta zero if a move comes without a known starting point,
    // instead of a jump from where the pointer left.
    m_hasLastScenePosition = false;
    if (wants(Hover) && windowIsActive())
        Q_EMIT hoverChanged(false);
}

void InteractionView::hoverMoveEvent(QHoverEvent* event)
{
    event->accept();
    const QPointF scene = event->scenePosition();
    // The delta stays in scene coordinates, where y grows downward, unlike the flipped location.
    const QPointF delta = m_hasLastScenePosition ? scene - m_lastScenePosition : QPointF();
    m_lastScenePosition = scene;
    m_hasLastScenePosition = true;
    if (!wants(MouseMoved) || !windowIsActive())
        return;
    m_lastEvent = LastEvent::moved;
    Q_EMIT mouseMoved(location(event->position()), delta);
}

void InteractionView::mousePressEvent(QMouseEvent* event)
{
    // Every press is kept, also an ignored one, so nothing behind the view reacts.
    event->accept();
    // Saved before the option check, so that a drag has its starting point even when MouseDown is
    // off.
    m_lastScenePosition = event->scenePosition();
    m_hasLastScenePosition = true;
    // Travel counts from the press.
    m_activeDragDistance = 0;
    if (!wants(MouseDown))
        return;
    m_lastEvent = LastEvent::press;
    Q_EMIT mouseDown(location(event->position()));
    setDragging(false);
}

void InteractionView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // isDragging is left as it is, so a mouseUp handler can tell the end of a drag from a click; a
    // press reported through mouseDown clears it afterwards.
    if (!wants(MouseUp))
        return;
    m_lastEvent = LastEvent::release;
    Q_EMIT mouseUp(location(event->position()));
}

void InteractionView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPointF scene = event->scenePosition();
    const QPointF delta = m_hasLastScenePosition ? scene - m_lastScenePosition : QPointF();
    m_lastScenePosition = scene;
    m_hasLastScenePosition = true;
    if (!wants(MouseDragged))
        return;
    // This is the length of the path, not the distance from the press, so moving back and forth
    // counts too.
    m_activeDragDistance += std::abs(delta.x()) + std::abs(delta.y());
    if (!m_isDragging) {
        if (m_lastEvent != LastEvent::dragged)
            m_activeDragDelta = QPointF();
        // Travel below the threshold does not enter the total delta. With a threshold of 4, a move
        // by (1, 1) gives 2 and is held back; a further (2, 1) gives 5 and starts the drag with a
        // total of (2, 1).
        if (m_dragThreshold > m_activeDragDistance)
            return;
        setDragging(true);
    }
    m_lastEvent = LastEvent::dragged;
    m_activeDragDelta += delta;
    Q_EMIT mouseDragged(location(event->position()), delta, m_activeDragDelta);
}

void InteractionView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // The size check protects the divisions below; the event is accepted already, so it does not
    // scroll something behind.
    if (!wants(ScrollWheel) || width() <= 0 || height() <= 0)
        return;
    QPointF points = event->pixelDelta();
    // A wheel notch is an angle delta of 120, which makes 10 points; in a view 200 high that is
    // reported as 0.05.
    if (points.isNull())
        points = QPointF(event->angleDelta()) / 120.0 * pointsPerWheelLine;
    Q_EMIT scroll(QPointF(points.x() / width(), points.y() / height()), phaseOf(event->phase()));
}

bool InteractionView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Other gestures, such as rotation, go to the base class.
        if (gesture->gestureType() != Qt::ZoomNativeGesture && gesture->gestureType() != Qt::BeginNativeGesture
            && gesture->gestureType() != Qt::EndNativeGesture)
            return QQuickItem::event(event);
        event->accept();
        if (!wants(Magnify) || width() <= 0 || height() <= 0)
            return true;
        const QPointF at = location(mapFromScene(gesture->scenePosition()));
        // Maps the view to -1 to 1 on both axes, with 0 at the centre: x = 150 in a width of 200
        // gives 0.5.
        const QPointF normalized(2.0 * at.x() / width() - 1.0, 2.0 * at.y() / height() - 1.0);
        const int phase = gesture->gestureType() == Qt::BeginNativeGesture ? Began : gesture->gestureType() == Qt::EndNativeGesture ? Ended : Changed;
        // Begin and end carry no zoom amount, so they report 0 and matter for their phase.
        Q_EMIT magnify(gesture->gestureType() == Qt::ZoomNativeGesture ? gesture->value() : 0.0, at, normalized, phase);
        return true;
    }
    return QQuickItem::event(event);
}

} // namespace tovrani
