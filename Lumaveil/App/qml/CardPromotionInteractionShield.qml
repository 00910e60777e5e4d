// A clear layer over the whole window while a modal overlay is up. It takes no input: the pointer goes to
// the overlay beneath (its dimming keeps the cards from it), presses and wheels included.
import QtQuick
import Lumaveil.UI

CardPromotionInteractionExclusion {
    objectName: "cardPromotionInteractionShield"
}
