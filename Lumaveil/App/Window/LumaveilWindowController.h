#pragma once

// Owns the main window: creates it from the QML module, restores its frame when it first shows and saves
// the frame as it moves and resizes (debounced), when it hides and on quit; holds its minimum size, titles
// it after the page on top and turns a horizontal swipe into one step back.

#include <QObject>
#include <QQuickWindow>
#include <QMargins>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QTimer>

#include <optional>

class QQmlEngine;
class QScreen;

namespace lumaveil {

class MainSettings;
class Router;

class LumaveilWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize minSize{980, 612};
    // How long the frame must rest after a move or resize before it is saved.
    static constexpr int frameSaveDelayMs = 500;
    // The longest window title, in characters; a longer page title ends in "…".
    static constexpr int maxTitleLength = 200;

    // The window is made at once (hidden) from "Lumaveil.App/MainWindow" on the given engine.
    LumaveilWindowController(QQmlEngine& engine, Router& router, MainSettings& settings, QObject* parent = nullptr);
    ~LumaveilWindowController() override;

    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(m_window.data()); }
    bool savesWindowFrame() const { return m_savesWindowFrame; }
    void setSavesWindowFrame(bool saves) { m_savesWindowFrame = saves; }

    // Shows, raises and activates the window; a hidden window first gets the saved frame, a shown one
    // keeps where it is (a minimised one is brought back).
    void showWindow();
    void restoreWindowFrame();
    void saveWindowFrame();

    // The size a resize may reach: each side at least the minimum.
    static QSize windowWillResize(QSize proposed);
    // A horizontal swipe: a negative delta goes back one page.
    void swipe(double deltaX);
    // One page back, as the back button does; false on a base page.
    bool goBack();

    // The frame to open with: the saved one grown to the minimum size and clamped into the available
    // area it overlaps most, when it meets one, else none (the centred default).
    static std::optional<QRectF> restorableFrame(const std::optional<QRectF>& saved, const QList<QRectF>& availableAreas);
    // `frame` fitted into `area`: no larger than it, at least the minimum size where the area has room
    // for it, and moved inside it.
    static QRectF clampedFrame(const QRectF& frame, const QRectF& area);
    // The minimum size on a screen with this available area: 980 × 612; on a side where the area is
    // smaller (a 1080-pixel display at scale 2), three quarters of the area's.
    static QSize minimumSizeFor(const QRectF& area);
    // Keeps the shown window on a screen after the displays, or the screen it is on, changed: its
    // minimum size follows that screen, and a frame that lies off every screen, or whose title bar is
    // above its screen, is moved onto one (the window manager's frame counted in).
    void keepOnScreen();
    // The window's title for the title of the page on top: that title (cut to `maxTitleLength`), or
    // "Lumaveil" for a page without one.
    static QString windowTitle(const QString& pageTitle);

Q_SIGNALS:
    void windowClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    // Titles the window after its `pageTitle`, also when something else has set another title.
    void applyTitle();

private:
    Router& m_router;
    MainSettings& m_settings;
    // A plain window pointer: the window reports its last changes while it is being destroyed.
    QPointer<QWindow> m_window;
    QPointer<QScreen> m_watchedScreen;
    bool m_savesWindowFrame = true;
    QTimer m_frameSave;
    // The window manager's frame around the window (its _NET_FRAME_EXTENTS), once the window was framed.
    QMargins m_frameMargins;
};

} // namespace lumaveil
