#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <memory>

namespace platform {

// Tells whether an area of the desktop is covered by other windows. A display counts as covered only when
// no part of it is visible: the normal, non-hidden windows of the current workspace together cover all of it.
class OcclusionMonitor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isCovered(const QRect& area) const = 0;

    // A managed window and its area in root coordinates.
    struct StackedWindow {
        quintptr id = 0;
        QRect geometry;
        bool operator==(const StackedWindow&) const = default;
    };
    // The covering windows, bottom to top.
    virtual QList<StackedWindow> stackedWindows() const { return {}; }
    // The windows stacked above `window` (a managed top-level window) cover all of it; false for a
    // window that is not among them.
    bool isWindowCovered(quintptr window) const;

    // The process's monitor over the X11 window manager's client list (never covers anything without one).
    static OcclusionMonitor& system();

    // Every pixel of `area` lies inside one of `windows` (an empty area is never covered).
    static bool covers(const QList<QRect>& windows, const QRect& area);

Q_SIGNALS:
    // The covering windows changed; callers re-ask isCovered().
    void changed();
};

// Reads _NET_CLIENT_LIST_STACKING, _NET_CURRENT_DESKTOP and each client's type, state, workspace and
// geometry over its own X connection; a refresh sends all its requests before it reads a reply. Twice a
// second it reads them again when an event of the root or of a listed client says something changed
// (and every five seconds regardless).
class X11OcclusionMonitor : public OcclusionMonitor {
    Q_OBJECT

public:
    explicit X11OcclusionMonitor(QObject* parent = nullptr);
    ~X11OcclusionMonitor() override;

    bool isCovered(const QRect& area) const override;
    // The covering windows as read last, in root coordinates.
    const QList<QRect>& coveringWindows() const { return m_windows; }
    QList<StackedWindow> stackedWindows() const override { return m_stack; }
    // Reads everything now.
    void refresh();
    // Reads everything when an event since the last read may have changed it, or the last read is old.
    void refreshIfChanged();

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    QTimer m_timer;
    QList<QRect> m_windows;
    QList<StackedWindow> m_stack;
};

// Covering windows set by a test.
class FakeOcclusionMonitor : public OcclusionMonitor {
    Q_OBJECT

public:
    using OcclusionMonitor::OcclusionMonitor;
    bool isCovered(const QRect& area) const override;
    void setWindows(QList<QRect> windows)
    {
        m_windows = std::move(windows);
        Q_EMIT changed();
    }
    QList<StackedWindow> stackedWindows() const override { return m_stack; }
    void setStack(QList<StackedWindow> stack)
    {
        m_stack = std::move(stack);
        Q_EMIT changed();
    }

private:
    QList<QRect> m_windows;
    QList<StackedWindow> m_stack;
};

} // namespace platform
