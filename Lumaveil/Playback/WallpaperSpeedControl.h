#pragma once

#include "Lumaveil/Playback/PlaybackSpeedPreferences.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace lumaveil {

// View model of the one-line speed control (label, slider, value text) for one wallpaper. The QML
// control binds to it; the speed itself lives in PlaybackSpeedPreferences.
class WallpaperSpeedControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QString valueText READ valueText NOTIFY speedChanged)
    Q_PROPERTY(bool sliderFocused READ sliderFocused WRITE setSliderFocused NOTIFY sliderFocusedChanged)
    Q_PROPERTY(bool isFocused READ isFocused WRITE setFocused NOTIFY isFocusedChanged)
    Q_PROPERTY(QString labelText READ labelText CONSTANT)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel CONSTANT)
    Q_PROPERTY(QString helpText READ helpText CONSTANT)

public:
    static constexpr double step = 0.25;

    WallpaperSpeedControl(QString lumaveilID, PlaybackSpeedPreferences& preferences, QObject* parent = nullptr);

    double speed() const;
    QString valueText() const;
    bool sliderFocused() const { return m_sliderFocused; }
    void setSliderFocused(bool focused);
    // The embedding view's focus flag, mirrored both ways with the slider's focus.
    bool isFocused() const { return m_isFocused; }
    void setFocused(bool focused);

    QString labelText() const { return tr("Speed"); }
    QString accessibilityLabel() const { return tr("Desktop speed"); }
    QString helpText() const;

    // The user dragged or clicked the slider.
    Q_INVOKABLE void sliderChanged(double value);
    // Arrow keys while the slider has focus; true (handled) for all four, also at the bounds.
    Q_INVOKABLE bool handleArrowKey(int key);
    // The control left the screen.
    Q_INVOKABLE void disappeared();

Q_SIGNALS:
    void speedChanged();
    void sliderFocusedChanged();
    void isFocusedChanged();

private:
    QString m_lumaveilID;
    QPointer<PlaybackSpeedPreferences> m_preferences;
    bool m_sliderFocused = false;
    bool m_isFocused = false;
};

} // namespace lumaveil
