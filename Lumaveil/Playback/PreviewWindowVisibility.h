#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <vector>

class QWindow;

namespace platform {
class OcclusionMonitor;
}

namespace lumaveil {

// Is one item really on screen? True only while it is in a window that is visible, not minimised,
// exposed, not covered by other windows and not closing, the application is not hidden, and neither
// the item nor an ancestor is hidden. Calls onChange each time the answer flips. Clipping and scrolling
// are not considered. An X11 server reports a covered window as exposed, so covering is read from the
// window manager's stacking list (`occlusion`).
class PreviewWindowVisibility : public QObject {
    Q_OBJECT

public:
    explicit PreviewWindowVisibility(std::function<void(bool)> onChange, QObject* parent = nullptr);
    PreviewWindowVisibility(std::function<void(bool)> onChange, platform::OcclusionMonitor* occlusion, QObject* parent = nullptr);
    // The process's monitor of the X11 window manager's stacking list; none on another platform.
    static platform::OcclusionMonitor* systemOcclusion();
    ~PreviewWindowVisibility() override;

    // Rebinds to `view` and its window (if any), renews every observation, then evaluates. The owner
    // calls it whenever the item moves to a window or leaves one.
    void attach(QQuickItem* view);
    // Recomputes the answer; the owner calls it whenever the item is hidden or shown.
    void evaluate();
    bool isVisible() const { return m_isVisible; }
    // For the owner's itemChange(): a move to another window attaches again, a change of the item's
    // own visibility evaluates.
    void itemChanged(QQuickItem* view, QQuickItem::ItemChange change);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dropObservers();

    QPointer<QQuickItem> m_view;
    QPointer<QWindow> m_window;
    std::vector<QMetaObject::Connection> m_observers;
    bool m_windowIsClosing = false;
    bool m_isApplicationHidden = false;
    std::function<void(bool)> m_onChange;
    QPointer<platform::OcclusionMonitor> m_occlusion;
    bool m_isVisible = false;
};

} // namespace lumaveil
