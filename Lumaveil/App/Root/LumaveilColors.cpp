/*
 * Turns the Theme's light or dark state into five colours for QML. Nothing is cached: each getter
 * asks the Theme and looks the value up again, so the object only has to pass the Theme's change
 * signal on.
 */
#include "Lumaveil/App/Root/LumaveilColors.h"

#include "TovraniCore/Theme/Theme.h"

#include <QQmlEngine>

namespace lumaveil {

LumaveilColors::LumaveilColors(QObject* parent)
    : QObject(parent)
{
    connect(tovrani::Theme::shared(), &tovrani::Theme::themeChanged, this, &LumaveilColors::changed);
}

LumaveilColors* LumaveilColors::create(QQmlEngine*, QJSEngine*)
{
    // Each call makes a new object without a parent, which the caller has to own. Several may
    // exist side by side, since none holds colour state.
    return new LumaveilColors();
}

bool LumaveilColors::isDark() const
{
    return tovrani::Theme::shared()->isDark();
}

QString LumaveilColors::colorName(Name name)
{
    switch (name) {
    case Name::blue:
        return QStringLiteral("Lumaveil Blue");
    case Name::pink:
        return QStringLiteral("Lumaveil Pink");
    case Name::salmon:
        return QStringLiteral("Lumaveil Salmon");
    case Name::teal:
        return QStringLiteral("Lumaveil Teal");
    case Name::yellow:
        return QStringLiteral("Lumaveil Yellow");
    }
    // Reached only by a value outside the enum, and gives a null string.
    return {};
}

QColor LumaveilColors::color(Name name, bool dark)
{
    // Each dark variant is at least as bright in every channel: teal goes from 14B3A3 in light to
    // 3FD8C8 in dark.
    switch (name) {
    case Name::blue:
        return dark ? QColor(0x5A, 0x8D, 0xFF) : QColor(0x2F, 0x6B, 0xF2);
    case Name::pink:
        return dark ? QColor(0xFF, 0x6F, 0xB5) : QColor(0xE8, 0x4A, 0x9A);
    case Name::salmon:
        return dark ? QColor(0xFF, 0x93, 0x7E) : QColor(0xF2, 0x76, 0x5E);
    case Name::teal:
        return dark ? QColor(0x3F, 0xD8, 0xC8) : QColor(0x14, 0xB3, 0xA3);
    case Name::yellow:
        return dark ? QColor(0xFF, 0xD6, 0x5C) : QColor(0xF2, 0xB8, 0x27);
    }
    return {};
}

} // namespace lumaveil
