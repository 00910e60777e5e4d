import QtQuick
import Tovrani.Core

// Content blended with what lies behind it: lighten in dark, darken in light, normal when the user asks
// for more contrast or less transparency.
BlendEffect {
    mode: Theme.vibrantBlendMode === "lighten" ? BlendEffect.Mode.Lighten
        : Theme.vibrantBlendMode === "darken" ? BlendEffect.Mode.Darken
        : BlendEffect.Mode.Normal
}
