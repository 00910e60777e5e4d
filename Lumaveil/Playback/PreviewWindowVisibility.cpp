/*
 * Combines window, application, item and occlusion state into one yes-or-no answer and reports its
 * changes. Attaching to an item connects the signals and the event filter, and these lead to one
 * evaluation that reads the current state afresh. Closing and application hiding are kept as
 * flags, because they arrive as events. Moving to another window must go through attaching again,
 * or the old window would still be the one observed.
 */
#include "Lumaveil/Playback/PreviewWindowVisibility.h"

#include "Platform/Screens/OcclusionMonitor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace lumaveil {

PreviewWindowVisibility::PreviewWindowVisibility(std::function<void(bool)> onChange, QObject* parent)
    : PreviewWindowVisibility(std::move(onChange), systemOcclusion(), parent)
{
}

PreviewWindowVisibility::PreviewWindowVisibility(std::function<void(bool)> onChange, platform::OcclusionMonitor* occlusion, QObject* parent)
    : QObject(parent)
    , m_onChange(std::move(onChange))
    , m_occlusion(occlusion)
{
}

platform::OcclusionMonitor* PreviewWindowVisibility::systemOcclusion()
{
    // Null here means that covering is not considered; the rest of the evaluation works without a
    // monitor.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return &platform::OcclusionMonitor::system();
}

PreviewWindowVisibility::~PreviewWindowVisibility()
{
    dropObservers();
}

void PreviewWindowVisibility::dropObservers()
{
    // Connections are cut one by one because the application and the occlusion monitor outlive a
    // change of window. The window pointer is weak, so a destroyed window is skipped.
    for (const auto& observer : m_observers)
        disconnect(observer);
    m_observers.clear();
    if (m_window)
        m_window->removeEventFilter(this);
    m_window.clear();
}

void PreviewWindowVisibility::attach(QQuickItem* view)
{
    // Dropping first keeps a repeated attach from doubling the connections.
    dropObservers();
    m_view = view;
    // The flag described the previous window; this is the one place that clears it.
    m_windowIsClosing = false;
    if (QWindow* window = view ? view->window() : nullptr) {
        m_window = window;
        m_observers.push_back(connect(window, &QWindow::windowStateChanged, this, &PreviewWindowVisibility::evaluate));
        m_observers.push_back(connect(window, &QWindow::visibleChanged, this, &PreviewWindowVisibility::evaluate));
        // Exposure stands for occlusion; closing arrives as a close event.
        window->installEventFilter(this);
    }
    if (m_occlusion)
        m_observers.push_back(connect(m_occlusion.data(), &platform::OcclusionMonitor::changed, this, &PreviewWindowVisibility::evaluate));
    auto* application = qGuiApp;
    // Read once here, since the signal reports later changes only.
    m_isApplicationHidden = application->applicationState() == Qt::ApplicationHidden;
    m_observers.push_back(connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        m_isApplicationHidden = state == Qt::ApplicationHidden;
        evaluate();
    }));
    evaluate();
}

bool PreviewWindowVisibility::eventFilter(QObject* watched, QEvent* event)
{
    // Events are observed, not consumed: they go on to the base class below.
    if (watched == m_window) {
        if (event->type() == QEvent::Close) {
            m_windowIsClosing = true;
            evaluate();
        } else if (event->type() == QEvent::Expose) {
            // The window's exposure is updated after the event is delivered.
            QMetaObject::invokeMethod(this, &PreviewWindowVisibility::evaluate, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void PreviewWindowVisibility::itemChanged(QQuickItem* view, QQuickItem::ItemChange change)
{
    // A scene change also comes when the item leaves its window; attach() then finds no window and
    // the answer becomes false.
    if (change == QQuickItem::ItemSceneChange)
        attach(view);
    else if (change == QQuickItem::ItemVisibleHasChanged)
        evaluate();
}

void PreviewWindowVisibility::evaluate()
{
    auto visible = [this] {
        if (!m_view)
            return false;
        QWindow* window = m_view->window();
        // The order matters: the window is tested for null first, and winId(), which can create a
        // native window, is asked last, when the window is already exposed. The state is a set of
        // flags, so a window both maximised and minimised still counts as minimised.
        return window && !m_windowIsClosing && !m_isApplicationHidden && window->isVisible() && !(window->windowStates() & Qt::WindowMinimized)
               && window->isExposed() && m_view->isVisible() && !(m_occlusion && m_occlusion->isWindowCovered(window->winId()));
    }();
    if (visible == m_isVisible)
        return;
    // Stored before the callback, so code that asks isVisible() from inside it gets the new
    // answer. As the value starts false, the first report is true: states false, true, true, false
    // give two calls, true and then false.
    m_isVisible = visible;
    if (m_onChange)
        m_onChange(visible);
}

} // namespace lumaveil
