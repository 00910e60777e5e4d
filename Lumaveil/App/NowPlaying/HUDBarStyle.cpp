/*
 * Maps a button's state and the appearance to a fill, with the strength and the opaque grey worked
 * out separately.
 */
#include "Lumaveil/App/NowPlaying/HUDBarStyle.h"

namespace lumaveil {

// The highlighted flag counts only for a selected button in dark appearance (0.55 instead of 0.2)
// and for an idle one (0.15 instead of 0).
double HUDBarItemLook::fillOpacity(bool isDark, bool isPressed, bool isSelected, bool isHovered, bool highlighted)
{
    if (isPressed)
        return isDark ? 0.5 : 0.75;
    if (isSelected)
        return isDark ? (highlighted ? 0.55 : 0.2) : 0.75;
    if (isHovered)
        return isDark ? 0.25 : 0.75;
    return highlighted ? 0.15 : 0;
}

double HUDBarItemLook::greyLevel(bool isDark)
{
    return isDark ? 0.45 : 0.88;
}

QColor HUDBarStyle::fillColor(bool isDark) const
{
    const double level = HUDBarItemLook::greyLevel(isDark);
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
}

} // namespace lumaveil
