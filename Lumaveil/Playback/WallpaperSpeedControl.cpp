/*
 * Turns slider and arrow-key input into a stored speed for one wallpaper and keeps two focus flags
 * equal. No speed is cached here: input goes to the preferences, and their valuesChanged signal
 * comes back as speedChanged, which makes bindings read the value again.
 */
#include "Lumaveil/Playback/WallpaperSpeedControl.h"

namespace lumaveil {

WallpaperSpeedControl::WallpaperSpeedControl(QString lumaveilID, PlaybackSpeedPreferences& preferences, QObject* parent)
    : QObject(parent)
    , m_lumaveilID(std::move(lumaveilID))
    , m_preferences(&preferences)
{
    connect(&preferences, &PlaybackSpeedPreferences::valuesChanged, this, &WallpaperSpeedControl::speedChanged);
}

double WallpaperSpeedControl::speed() const
{
    return m_preferences ? m_preferences->speed(m_lumaveilID) : PlaybackSpeed::normal;
}

QString WallpaperSpeedControl::valueText() const
{
    return PlaybackSpeed::label(speed());
}

QString WallpaperSpeedControl::helpText() const
{
    return tr("Saved for this wallpaper on this computer. Choose 1× for normal speed. Applies to the desktop; lock screen and "
              "screensaver keep their original speed.");
}

void WallpaperSpeedControl::setSliderFocused(bool focused)
{
    // This check ends the mutual calls: setSliderFocused(true) calls setFocused(true), which calls
    // back here and finds the flag already set. The flag must therefore change before the other
    // setter is called.
    if (focused == m_sliderFocused)
        return;
    m_sliderFocused = focused;
    Q_EMIT sliderFocusedChanged();
    setFocused(focused);
}

void WallpaperSpeedControl::setFocused(bool focused)
{
    if (focused == m_isFocused)
        return;
    m_isFocused = focused;
    Q_EMIT isFocusedChanged();
    setSliderFocused(focused);
}

void WallpaperSpeedControl::sliderChanged(double value)
{
    setSliderFocused(true);
    setFocused(true);
    if (m_preferences)
        m_preferences->setSpeed(value, m_lumaveilID);
}

bool WallpaperSpeedControl::handleArrowKey(int key)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // Left and Down subtract a step, so a stored 1.1 becomes 0.85, not 0.75.
    const double delta = key == Qt::Key_Left || key == Qt::Key_Down ? -step : step;
    // The stored value is stepped as it is, without snapping to the slider's quarters.
    double value = speed() + delta;
    if (value <= PlaybackSpeed::minimum)
        value = PlaybackSpeed::minimum;
    else if (value > PlaybackSpeed::maximum)
        value = PlaybackSpeed::maximum;
    if (m_preferences)
        m_preferences->setSpeed(value, m_lumaveilID);
    return true;
}

void WallpaperSpeedControl::disappeared()
{
    // Clears the slider's flag too, through the mirroring in setFocused().
    setFocused(false);
}

} // namespace lumaveil
