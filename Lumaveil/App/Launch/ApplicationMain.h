#pragma once

// The main application's program body (Lumaveil/main.cpp calls it): refuses the library-fixture
// switches, hands its links to a running instance, else starts the services, the menus and the window.

#include <functional>

class QQuickWindow;

namespace lumaveil {

struct ApplicationMainOptions {
    // Called once the main window exists (the launch benchmark watches its first frame).
    std::function<void(QQuickWindow&)> onMainWindow;
};

int applicationMain(int argc, char* argv[], const ApplicationMainOptions& options = {});

// glibc's malloc arenas of the process, capped at the start (EditorReopenBench measures with the same
// cap). Each video preview runs its own player threads; with an arena per thread, memory that a closed
// preview's threads freed stayed pinned across arenas by the few blocks still alive in each, so the
// editor grew by megabytes with every clip opened again.
inline constexpr int allocatorArenas = 2;
bool limitAllocatorArenas();

// Gives the process the Qt Quick Controls style the application's windows and Qt Quick's dialogs draw
// with (the style takes effect only before the process's first controls are made), and controls that keep
// the keyboard's focus, with its ring, across a change of active window.
void useApplicationControlsStyle();

} // namespace lumaveil
