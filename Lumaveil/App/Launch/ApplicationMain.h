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

} // namespace lumaveil
