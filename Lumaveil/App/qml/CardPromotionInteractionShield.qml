// A clear layer over the whole window while a modal overlay is up: card hover, taps and menus of every
// promotion host ignore the pointer over it, and clicks pass through to the overlay beneath.
import QtQuick
import Lumaveil.UI

CardPromotionInteractionExclusion {
    objectName: "cardPromotionInteractionShield"
}
