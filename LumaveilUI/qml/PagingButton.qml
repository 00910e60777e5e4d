import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Tovrani.Core

// A compact arrow on a rounded plate: the material plate always, the accent plate fading in over 0.15 s
// while hovered; the arrow primary when hovered, secondary otherwise. No pressed look of its own.
AbstractButton {
    id: root

    property bool pointsRight: false

    // 21 × 44: the 10 × 24 arrow with 10 above and below, 6 at the sides less 1 on the side it points to.
    implicitWidth: 21
    implicitHeight: 44
    hoverEnabled: true
    Accessible.name: pointsRight ? qsTr("Next") : qsTr("Previous")

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: Theme.isDark, Theme.materialColor(VisualEffectView.Material.Menu, false, true)
        }
        Rectangle {
            objectName: "pagingButtonTint"
            anchors.fill: parent
            radius: 6
            color: Theme.controlAccentColor
            opacity: root.hovered ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        }
    }

    contentItem: Item {
        Shape {
            objectName: "pagingButtonArrow"
            x: root.pointsRight ? 6 : 5
            y: 10
            width: 10
            height: 24
            antialiasing: true
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: root.hovered ? Theme.labelColor : Theme.secondaryLabelColor
                strokeWidth: 1.4
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                startX: root.pointsRight ? 1 : 9
                startY: 1
                PathLine { x: root.pointsRight ? 9 : 1; y: 12 }
                PathLine { x: root.pointsRight ? 1 : 9; y: 23 }
            }
        }
    }
}
