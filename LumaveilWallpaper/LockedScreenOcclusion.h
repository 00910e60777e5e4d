#pragma once

#include "Platform/Screens/OcclusionMonitor.h"
#include "Platform/System/ScreenLockMonitor.h"

namespace lumaveil {

// What covers the wallpaper windows: other windows, as `windows` reports them, and the lock screen, which
// covers every display while the session is locked.
class LockedScreenOcclusion : public platform::OcclusionMonitor {
    Q_OBJECT

public:
    LockedScreenOcclusion(platform::OcclusionMonitor& windows, platform::ScreenLockMonitor& lock, QObject* parent = nullptr);

    bool isCovered(const QRect& area) const override;

    // Over the X11 window list and the session's screensaver.
    static LockedScreenOcclusion& system();

private:
    platform::OcclusionMonitor& m_windows;
    platform::ScreenLockMonitor& m_lock;
};

} // namespace lumaveil
