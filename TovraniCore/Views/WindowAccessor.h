#pragma once

// Invisible items that reach the window hosting them: WindowConfigurator calls back once with the first
// window it is shown in; WindowAccessor reports its window on every move (null when removed).

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tovrani {

class WindowConfigurator : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool didRun READ didRun NOTIFY configured)

public:
    explicit WindowConfigurator(QQuickItem* parent = nullptr);

    // The C++ callback (QML handles configured()).
    void setConfigurator(std::function<void(QQuickWindow*)> configurator) { m_configurator = std::move(configurator); }
    bool didRun() const { return m_didRun; }

Q_SIGNALS:
    // Once in the item's life, with the first window it is placed in.
    void configured(QQuickWindow* window);

private:
    void windowMoved(QQuickWindow* window);

    std::function<void(QQuickWindow*)> m_configurator;
    bool m_didRun = false;
};

class WindowAccessor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* hostWindow READ hostWindow NOTIFY hostWindowChanged)

public:
    explicit WindowAccessor(QQuickItem* parent = nullptr);

    // The C++ binding written on every move (QML binds hostWindow).
    void setWindowBinding(std::function<void(QQuickWindow*)> binding) { m_binding = std::move(binding); }
    QQuickWindow* hostWindow() const { return m_window; }

Q_SIGNALS:
    void hostWindowChanged(QQuickWindow* window);

private:
    std::function<void(QQuickWindow*)> m_binding;
    QPointer<QQuickWindow> m_window;
};

// Swallows every wheel and touchpad scroll over it, handing each event unchanged to `scrolled` (and the
// C++ action), so nothing behind it scrolls. It accepts focus.
class ScrollGestureView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ScrollGestureView(QQuickItem* parent = nullptr);

    void setScrollAction(std::function<void(const QWheelEvent&)> action) { m_action = std::move(action); }

Q_SIGNALS:
    // pixelDelta and angleDelta of the event, its phase and whether it is momentum (inverted phases
    // included as Qt delivers them).
    void scrolled(QPointF pixelDelta, QPoint angleDelta, int phase);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    std::function<void(const QWheelEvent&)> m_action;
};

} // namespace tovrani
