#pragma once

// What X11 offers a window that draws its own frame: whether a window manager runs and moves and
// resizes windows for their clients (EWMH `_NET_WM_MOVERESIZE`), whether a compositing manager runs,
// blur behind a translucent window's regions (`_KDE_NET_WM_BLUR_BEHIND_REGION`), and on which side the
// desktop puts the close, minimise and maximise buttons.

#include <QList>
#include <QObject>
#include <QRegion>
#include <QString>
#include <QTimer>

#include <optional>

class QWindow;

namespace platform {

class DesktopCommandRunner;

struct WindowManagerSupport {
    // `_NET_SUPPORTING_WM_CHECK` on the root window names a window that names itself.
    bool running = false;
    // That window's `_NET_WM_NAME` ("" without one).
    QString name;
    // `_NET_WM_MOVERESIZE` is listed in the root window's `_NET_SUPPORTED` (false when none runs: a
    // list left behind by a window manager that quit is nobody's promise).
    bool movesAndResizesForClients = false;
};

// Read from the application's X11 connection; nothing runs off X11.
WindowManagerSupport readWindowManagerSupport();

// Whether a compositing manager owns the `_NET_WM_CM_S<screen>` selection.
bool compositorRunning(int screenNumber = 0);

// Whether the running compositor offers blur behind windows: it announces `_KDE_NET_WM_BLUR_BEHIND_REGION`
// among the root window's properties (KWin's blur effect does). Other compositors ignore the request.
bool compositorOffersBlurBehind(int screenNumber = 0);

// Follows the selection's owner (checked every `intervalMs`): a compositor that starts or quits is seen.
class CompositorWatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    explicit CompositorWatch(int screenNumber = 0, int intervalMs = 1000, QObject* parent = nullptr);
    bool running() const { return m_running; }
    // Reads the owner now.
    void refresh();

Q_SIGNALS:
    void runningChanged();

private:
    int m_screenNumber;
    bool m_running = false;
    QTimer m_timer;
};

// Asks the compositor to blur what lies behind `region` of the window (in the window's own
// coordinates, device-independent pixels: scaled by the window's device pixel ratio). An empty region
// removes the request (an empty property would ask for the whole window). Nothing for a window not yet
// created or off X11.
void setBlurBehindRegion(QWindow& window, const QRegion& region);
// The region the window asks to have blurred, in device pixels, as stored; none without the property.
std::optional<QRegion> blurBehindRegion(const QWindow& window);

enum class WindowButton { minimize, maximize, close };

struct ButtonLayout {
    QList<WindowButton> leading;
    QList<WindowButton> trailing;
    bool operator==(const ButtonLayout&) const = default;
};

// Minimise, maximise and close at the right.
ButtonLayout defaultButtonLayout();
// GNOME's `button-layout` ("appmenu:minimize,maximize,close"; also as gsettings prints it, quoted).
// Without ':' every button is leading, as GNOME places them. Names other than minimize, maximize and
// close are skipped, and a button named twice counts once.
std::optional<ButtonLayout> parseGnomeButtonLayout(const QString& text);
// xfwm4's `/general/button_layout` ("O|HMC": H minimise, M maximise, C close, | the title).
std::optional<ButtonLayout> parseXfwmButtonLayout(const QString& text);
// KWin's `ButtonsOnLeft` / `ButtonsOnRight` ("MS" / "HIAX": I minimise, A maximise, X close).
std::optional<ButtonLayout> parseKwinButtonLayout(const QString& left, const QString& right);
// The running desktop's layout by `XDG_CURRENT_DESKTOP` (GNOME and its kin through gsettings, XFCE
// through xfconf-query, KDE through kreadconfig), else the default. Unreadable or unparsable: the default.
ButtonLayout readDesktopButtonLayout();
// The same with the given runner and `XDG_CURRENT_DESKTOP` value.
ButtonLayout readDesktopButtonLayout(DesktopCommandRunner& runner, const QString& currentDesktop);

} // namespace platform
