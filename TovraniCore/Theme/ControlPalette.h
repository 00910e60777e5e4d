#pragma once
// Keeps the application palette, which the Qt Quick Controls style draws with, in the Theme's scheme.
#include <QObject>
#include <QPalette>
#include <QPointer>

namespace tovrani {

class Theme;

// While it lives, the application palette follows the Theme, a main-loop turn after each change: when the Theme's scheme differs from the
// desktop's palette (a dark desktop over a light Qt palette, or a forced scheme), the palette is made from
// the Theme's colours; otherwise the desktop's palette stands. Destroying it puts the desktop's back.
class ControlPalette : public QObject {
    Q_OBJECT
public:
    explicit ControlPalette(Theme* theme, QObject* parent = nullptr);
    ~ControlPalette() override;

    // The palette for controls in the Theme's current colours.
    static QPalette paletteFor(const Theme& theme);
    // The desktop's palette: the application palette, or what it was before a ControlPalette replaced it.
    static QPalette systemPalette();

private:
    void scheduleApply();
    void apply();

    QPointer<Theme> m_theme;
    bool m_applyScheduled = false;
};

} // namespace tovrani
