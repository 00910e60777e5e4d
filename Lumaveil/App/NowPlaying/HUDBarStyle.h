#pragma once

// The looks of the now-playing bar's buttons: a grey fill whose strength follows the pointer, the
// selection and the appearance.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

namespace HUDBarItemLook {

inline constexpr double cornerRadius = 5;
inline constexpr double buttonMinimumHeight = 28;

// The fill's opacity: the first state that holds decides (pressed, selected, hovered, idle).
double fillOpacity(bool isDark, bool isPressed, bool isSelected, bool isHovered, bool highlighted);
// The opaque sRGB grey under the fill: 0.45 in dark appearance (drawn plus-lighter), 0.88 in light
// appearance (drawn plus-darker).
double greyLevel(bool isDark);

} // namespace HUDBarItemLook

class HUDBarStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double cornerRadius READ cornerRadius CONSTANT)
    Q_PROPERTY(double buttonMinimumHeight READ buttonMinimumHeight CONSTANT)

public:
    using QObject::QObject;

    double cornerRadius() const { return HUDBarItemLook::cornerRadius; }
    double buttonMinimumHeight() const { return HUDBarItemLook::buttonMinimumHeight; }

    Q_INVOKABLE double fillOpacity(bool isDark, bool isPressed, bool isSelected, bool isHovered, bool highlighted) const
    {
        return HUDBarItemLook::fillOpacity(isDark, isPressed, isSelected, isHovered, highlighted);
    }
    Q_INVOKABLE QColor fillColor(bool isDark) const;
};

} // namespace lumaveil
