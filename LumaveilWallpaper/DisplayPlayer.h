#pragma once

#include "Platform/Screens/Screen.h"
#include "TovraniFoundation/Concurrency/Task.h"

namespace lumaveil {

// What the coordinator needs of one display's player (LumaveilPlayer; tests use their own).
class DisplayPlayer {
public:
    virtual ~DisplayPlayer() = default;

    virtual bool isPrimary() const = 0;
    virtual void setIsPrimary(bool isPrimary) = 0;
    // Hands the primary flag to the player's view (which then reports loops, or stops).
    virtual void setViewPrimary(bool isPrimary) = 0;
    virtual bool isDestroyed() const = 0;
    virtual void destroy() = 0;
    virtual void updateScreen(const platform::ScreenRef& screen) = 0;
    virtual void scheduleAdvanceTimer() = 0;
    // Asks the view for one frame now.
    virtual tovrani::Task<> captureSnapshot() = 0;
};

} // namespace lumaveil
