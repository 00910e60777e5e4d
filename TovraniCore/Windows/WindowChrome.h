#pragma once

// A window's own frame. Where the window manager moves and resizes windows for their clients
// (`_NET_WM_MOVERESIZE`), the window goes frameless and draws its title bar itself: the bar's drag,
// double-click and edges call back here, and the close, minimise and maximise buttons sit where the
// desktop puts them. Elsewhere (no window manager, or one without that message) the manager's frame stays
// and `clientDrawn` is false. Where a compositing manager runs and offers blur behind, the window is
// translucent and asks for blur behind the regions its panels report.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace platform {
class CompositorWatch;
struct ButtonLayout;
} // namespace platform

namespace tovrani {

class WindowChrome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once, before the window is shown: a client-drawn frame makes it frameless.
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool clientDrawn READ clientDrawn NOTIFY windowChanged)
    // "minimize", "maximize" and "close", as the desktop orders them on each side of the title bar; none
    // where the window manager draws the frame.
    Q_PROPERTY(QStringList leadingButtons READ leadingButtons NOTIFY windowChanged)
    Q_PROPERTY(QStringList trailingButtons READ trailingButtons NOTIFY windowChanged)
    Q_PROPERTY(bool maximized READ maximized NOTIFY windowStateChanged)
    // The window shows what lies behind it: it was made with an alpha channel and a compositor that
    // offers blur behind runs now. Without it, panels draw their tint opaque.
    Q_PROPERTY(bool translucent READ translucent NOTIFY translucentChanged)
    // The window's regions that ask for blur behind, in the window's coordinates (rects from QML).
    Q_PROPERTY(QVariantList blurRegions READ blurRegionValues WRITE setBlurRegionValues NOTIFY blurRegionsChanged)

public:
    explicit WindowChrome(QObject* parent = nullptr);
    ~WindowChrome() override;

    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(m_window.data()); }
    void setWindow(QQuickWindow* window);
    bool clientDrawn() const { return m_clientDrawn; }
    QStringList leadingButtons() const { return m_leadingButtons; }
    QStringList trailingButtons() const { return m_trailingButtons; }
    bool maximized() const;
    bool translucent() const { return m_translucent; }
    const QList<QRectF>& blurRegions() const { return m_blurRegions; }
    void setBlurRegions(const QList<QRectF>& regions);
    QVariantList blurRegionValues() const;
    void setBlurRegionValues(const QVariantList& values);

    // The window manager moves the window with the pointer (false when it cannot).
    Q_INVOKABLE bool startMove();
    // `edges`: Qt::Edges of the side or corner the pointer holds.
    Q_INVOKABLE bool startResize(int edges);
    Q_INVOKABLE void toggleMaximized();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void close();

    // Whether windows made from now on draw their own frame: the window manager moves and resizes for
    // clients, unless `LUMAVEIL_WINDOW_FRAME` is "manager".
    static bool clientFrameAvailable();
    // Whether windows made from now on may be translucent (a compositor that offers blur behind runs);
    // the application asks for alpha channels before it makes its first window when it is.
    static bool translucencyAvailable();
    // Forgets the desktop's button layout read for the first client-drawn window (and any read under
    // way), so that the next such window reads it again (tests that change the desktop's settings).
    static void forgetDesktopButtonLayout();

Q_SIGNALS:
    void windowChanged();
    void windowStateChanged();
    void translucentChanged();
    void blurRegionsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTranslucent();
    void applyBlur();
    void setButtonLayout(const platform::ButtonLayout& layout);

    // A plain window pointer: the window reports its last events while it is being destroyed.
    QPointer<QWindow> m_window;
    bool m_clientDrawn = false;
    QStringList m_leadingButtons;
    QStringList m_trailingButtons;
    bool m_translucent = false;
    bool m_madeWithAlpha = false;
    QList<QRectF> m_blurRegions;
    platform::CompositorWatch* m_compositor = nullptr;
};

} // namespace tovrani
