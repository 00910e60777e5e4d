/*
 * Turns each offset the scroller reports into an effective one: the reported value while unlocked,
 * the held value while locked. The title flag, both offset signals and the correction handed back
 * to the scroller follow from it.
 */
#include "LumaveilUI/Navigation/NavigationScrollState.h"

#include <QVariant>

#include <cmath>

namespace lumaveil {

void NavigationScrollState::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void NavigationScrollState::setTitleThreshold(double threshold)
{
    if (threshold == m_threshold)
        return;
    m_threshold = threshold;
    Q_EMIT titleChanged();
}

void NavigationScrollState::setScrollLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    if (locked)
        m_lockedOffset = m_latest;
    else
        m_lockedOffset.reset();
    Q_EMIT scrollLockedChanged();
}

QVariant NavigationScrollState::observeOffset(double y)
{
    QVariant correction;
    double effective = y;
    if (!m_locked) {
        m_latest = y;
    } else {
        effective = m_lockedOffset.value_or(m_latest);
        // Half a point of drift is tolerated, so tiny differences send nothing back: held at 120,
        // a report of 120.4 returns an invalid QVariant and 121 returns 120.
        if (std::abs(y - effective) > 0.5)
            correction = effective;
    }
    updateTitle(effective);
    if (effective != m_effective) {
        m_effective = effective;
        Q_EMIT offsetChanged();
    }
    Q_EMIT scrollOffsetChange(effective);
    return correction;
}

void NavigationScrollState::updateTitle(double offset)
{
    const bool show = offset > m_threshold;
    if (show == m_showTitle)
        return;
    m_showTitle = show;
    Q_EMIT titleChanged();
}

} // namespace lumaveil
