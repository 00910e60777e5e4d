#pragma once

namespace platform {

// The system's alert sound: the X server's bell; nothing on a display without X11.
void systemBeep();

} // namespace platform
