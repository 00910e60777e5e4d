#pragma once

#include "Platform/Screens/ScreenProvider.h"
#include "TovraniFoundation/Publisher.h"

#include <QUuid>

#include <optional>

namespace platform {
class ScreenLockMonitor;
class SleepMonitor;
} // namespace platform

namespace tovrani {

// Process-wide system notices. Each subscription makes its own connection to the monitor behind it;
// values arrive on the monitor's thread (the main thread). None of them fails or finishes.
namespace SystemPublisher {

// The machine woke from sleep (logind's PrepareForSleep(false)).
Publisher<Void> didWake();
// One empty value for every change of the screens' parameters.
Publisher<Void> screenParametersDidChange();
// True when the session's screen is locked, false when it is unlocked.
Publisher<bool> screenLocked();
// The screens may have changed: screenParametersDidChange() merged with didWake().
Publisher<Void> screensChanged();

// The same over given sources.
Publisher<Void> didWake(platform::SleepMonitor& monitor);
Publisher<bool> screenLocked(platform::ScreenLockMonitor& monitor);
Publisher<Void> screensChanged(platform::ScreenProvider& screens, platform::SleepMonitor& monitor);

} // namespace SystemPublisher

// The stable UUID of a screen's display; none when the screen has no usable identity.
inline std::optional<QUuid> uuid(const platform::Screen& screen)
{
    return screen.uuid();
}

} // namespace tovrani
