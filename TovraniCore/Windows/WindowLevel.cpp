/*
 * Turns a window level into Qt window flags and remembers it in a dynamic property on the window,
 * so that reapplyLevel() can repeat the same step later without the caller naming the level again.
 */
#include "TovraniCore/Windows/WindowLevel.h"

#include "Platform/Screens/DesktopWindow.h"

#include <QVariant>
#include <QWindow>

namespace tovrani {

namespace {

constexpr const char* levelProperty = "tovraniWindowLevel";

void apply(QWindow& window, WindowLevel level)
{
    switch (level) {
    case WindowLevel::desktop:
    case WindowLevel::desktopIcon:
    case WindowLevel::desktopPicture:
    case WindowLevel::minimum: platform::makeDesktopWindow(window); return;
    // Clears the opposite hint in the same step, so that the two stacking hints are not both set.
    case WindowLevel::backstopMenu: window.setFlags((window.flags() & ~Qt::WindowStaysOnTopHint) | Qt::WindowStaysOnBottomHint); return;
    default: window.setFlags((window.flags() & ~Qt::WindowStaysOnBottomHint) | Qt::WindowStaysOnTopHint); return;
    }
}

} // namespace

void setLevel(QWindow& window, WindowLevel level)
{
    window.setProperty(levelProperty, int(level));
    apply(window, level);
}

void reapplyLevel(QWindow& window)
{
    const QVariant level = window.property(levelProperty);
    if (level.isValid())
        apply(window, WindowLevel(level.toInt()));
}

} // namespace tovrani
