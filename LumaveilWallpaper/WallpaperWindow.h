#pragma once

#include "Platform/Screens/Screen.h"

#include <QQuickWindow>

#include <functional>

namespace lumaveil {

// The borderless, click-through window at desktop level that covers one screen on every workspace and
// follows that screen's frame. Created hidden at opacity 0; shown and hidden by its fades. Its videos are
// Qt Quick items, so two of them can be blended while one item replaces another.
class WallpaperWindow : public QQuickWindow {
    Q_OBJECT

public:
    static constexpr int fadeDurationMs = 400;

    explicit WallpaperWindow(platform::ScreenRef screen);

    const platform::ScreenRef& assignedScreen() const { return m_assignedScreen; }
    void assign(platform::ScreenRef screen);
    void updateFrame();
    // Puts the window on `frame` and keeps a window manager from making it smaller or larger.
    void setFrame(const QRect& frame);

    // The kit's window fades (the later of two fades wins); showing puts the desktop level back and
    // the window on its screen's frame.
    void fadeIn(int durationMs = fadeDurationMs);
    void fadeOut(int durationMs = fadeDurationMs, std::function<void()> completion = {});
    // Hides at once (no animation).
    void orderOut();

    // Shown at an opacity above 0.
    bool isOnScreen() const { return isVisible() && opacity() > 0; }
    // The opacity the window is fading to, else its opacity now.
    qreal targetOpacity() const;
    bool isFading() const;

private:
    platform::ScreenRef m_assignedScreen;
};

} // namespace lumaveil
