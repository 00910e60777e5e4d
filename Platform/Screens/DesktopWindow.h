#pragma once

class QWindow;

namespace platform {

// Makes a native window a desktop-level window on X11: window type desktop (which keeps it at the bottom),
// on every workspace, left out of task bars and pagers, and transparent for input (an empty input region).
// Call it after the window was created and before it is shown, and again whenever it is shown anew (a
// window manager forgets the states of a hidden window); on a shown window it also asks the window
// manager for the states. Does nothing on other platforms.
void makeDesktopWindow(QWindow& window);

} // namespace platform
