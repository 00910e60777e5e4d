/*
 * Merges two sources of occlusion into one answer: an area is covered when the session is locked
 * or the window monitor says so. A change in either source is re-emitted as this object's own
 * changed signal, so listeners need one connection.
 */
#include "LumaveilWallpaper/LockedScreenOcclusion.h"

namespace lumaveil {

LockedScreenOcclusion::LockedScreenOcclusion(platform::OcclusionMonitor& windows, platform::ScreenLockMonitor& lock, QObject* parent)
    : OcclusionMonitor(parent)
    , m_windows(windows)
    , m_lock(lock)
{
    connect(&m_windows, &platform::OcclusionMonitor::changed, this, &OcclusionMonitor::changed);
    connect(&m_lock, &platform::ScreenLockMonitor::lockedChanged, this, &OcclusionMonitor::changed);
}

bool LockedScreenOcclusion::isCovered(const QRect& area) const
{
    return m_lock.isLocked() || m_windows.isCovered(area);
}

LockedScreenOcclusion& LockedScreenOcclusion::system()
{
    static auto* monitor = new LockedScreenOcclusion(platform::OcclusionMonitor::system(), platform::ScreenLockMonitor::system());
    return *monitor;
}

} // namespace lumaveil
