// A clear layer over the whole window while a modal overlay is up: card hover and promotion ignore the
// pointer over it, and clicks pass through to the overlay beneath.
import QtQuick

Item {
    objectName: "cardPromotionInteractionShield"
    enabled: false
    property bool cardPromotionInteractionExclusion: true
}
