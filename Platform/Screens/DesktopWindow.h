#pragma once

class QWindow;

namespace platform {

// Makes a native window a desktop-level window on X11: window type desktop, on every workspace, kept
// below other windows, left out of task bars and pagers, and transparent for input. Call it after the
// window was created and before it is shown. Does nothing on other platforms.
void makeDesktopWindow(QWindow& window);

} // namespace platform
