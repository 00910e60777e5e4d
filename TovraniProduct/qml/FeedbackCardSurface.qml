import QtQuick
import Tovrani.Core

// The board's card surface: the thick material with a faint border inside its edge. Put it behind the
// content; the card's padding lies inside it.
Item {
    id: root
    property real cornerRadius: 16

    VisualEffectView {
        anchors.fill: parent
        radius: root.cornerRadius
        material: VisualEffectView.Material.Popover
        activeState: VisualEffectView.ActiveState.Active
    }
    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: 1
        border.color: Qt.alpha(Theme.secondaryLabelColor, 0.15)
    }
}
