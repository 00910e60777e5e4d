#pragma once
// The Library tiles' soft shadow as one small nine-patch image that every tile's shadow ring shares
// (one texture, drawn in one batch), instead of a glow effect per tile.
#include <QImage>
#include <QString>

namespace lumaveil::LibraryTileShadow {

// The shadow of a rounded rectangle of `cornerRadius` blurred over `blurRadius` in `color`'s alpha:
// (margin + cornerRadius) on each side is the border, one pixel in the middle stretches.
constexpr int cornerRadius = 6;
constexpr int blurRadius = 4;
constexpr int margin = 2 * blurRadius;
constexpr int border = margin + cornerRadius;
QImage render(double opacity = 0.2);

} // namespace lumaveil::LibraryTileShadow
