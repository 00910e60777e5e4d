/*
 * Items that pass window changes and wheel events on to an optional C++ callback first, then to a
 * signal.
 */
#include "TovraniCore/Views/WindowAccessor.h"

#include <QWheelEvent>

namespace tovrani {

WindowConfigurator::WindowConfigurator(QQuickItem* parent) : QQuickItem(parent)
{
    connect(this, &QQuickItem::windowChanged, this, &WindowConfigurator::windowMoved);
}

void WindowConfigurator::windowMoved(QQuickWindow* window)
{
    // A null window does not use up the single run. The flag is set before the callback, so a
    // window change made inside it cannot start a second run.
    if (m_didRun || !window)
        return;
    m_didRun = true;
    if (m_configurator)
        m_configurator(window);
    Q_EMIT configured(window);
}

WindowAccessor::WindowAccessor(QQuickItem* parent) : QQuickItem(parent)
{
    connect(this, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        // Stored first, so the callback and the signal's handlers already read the new hostWindow.
        m_window = window;
        if (m_binding)
            m_binding(window);
        Q_EMIT hostWindowChanged(window);
    });
}

ScrollGestureView::ScrollGestureView(QQuickItem* parent) : QQuickItem(parent)
{
    setActiveFocusOnTab(true);
    setFlag(ItemIsFocusScope, false);
}

void ScrollGestureView::wheelEvent(QWheelEvent* event)
{
    // The event ends here, with or without someone to hand it to.
    event->accept();
    if (m_action)
        m_action(*event);
    Q_EMIT scrolled(event->pixelDelta(), event->angleDelta(), int(event->phase()));
}

} // namespace tovrani
