#pragma once

class QWindow;

namespace tovrani {

// Named window levels. The desktop levels make a desktop window (below everything, on every
// workspace, click-through), the backstop menu stays below other windows, the rest stay on top.
enum class WindowLevel {
    desktop,
    desktopIcon,
    backstopMenu,
    dragging,
    overlay,
    help,
    utility,
    assistiveTechHigh,
    cursor,
    minimum,
    maximum,
    desktopPicture,
};

// Applies the level now and again whenever a fade shows the window (showing rewrites the window
// manager's hints).
void setLevel(QWindow& window, WindowLevel level);
// Puts back the level set with setLevel(), if any.
void reapplyLevel(QWindow& window);

} // namespace tovrani
