// The dim behind a modal sheet of the main window (the style's own shade), marked as outside every
// card: the sheet takes every click while it is up, so the cards under the dim must not lift either.
import QtQuick
import QtQuick.Controls.Fusion
import Lumaveil.UI

Rectangle {
    objectName: "modalSheetDim"
    color: Fusion.topShadow
    CardPromotionInteractionExclusion { anchors.fill: parent }
}
