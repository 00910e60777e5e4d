// A rounded grey block with a light band sweeping diagonally across it every 1.8 s, in place of a value
// that is still loading.
import QtQuick
import Tovrani.Core

Item {
    id: root
    objectName: "profileShimmer"
    property real blockWidth: 30
    property real blockHeight: 20
    width: blockWidth
    height: blockHeight
    implicitWidth: blockWidth
    implicitHeight: blockHeight

    Rectangle {
        id: block
        anchors.fill: parent
        radius: 4
        color: Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.15)
        clip: true

        // The band: a gradient twice the block's diagonal, turned 45°, moved from beyond the top-left
        // corner to beyond the bottom-right one.
        Rectangle {
            id: band
            property real travel: 0
            readonly property real span: Math.sqrt(block.width * block.width + block.height * block.height)
            width: span * 0.8
            height: span * 2
            rotation: -45
            x: -width + travel * (block.width + width) - block.height / 2
            y: (block.height - height) / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.3; color: Qt.rgba(1, 1, 1, 0.15) }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.35) }
                GradientStop { position: 0.7; color: Qt.rgba(1, 1, 1, 0.15) }
                GradientStop { position: 1; color: "transparent" }
            }
            NumberAnimation on travel {
                from: 0; to: 1
                duration: 1800
                loops: Animation.Infinite
                running: root.visible
            }
        }
    }
}
