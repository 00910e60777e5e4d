import QtQuick
import Qt5Compat.GraphicalEffects as Effects

// A rounded rectangle filled with a linear gradient from its top-leading to its bottom-trailing corner.
Item {
    id: root

    property var colors: []
    property real radius: 0

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: root.radius
        visible: false
    }
    Effects.LinearGradient {
        anchors.fill: parent
        source: mask
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            id: fill
        }
    }
    Component {
        id: stopComponent
        GradientStop {}
    }
    onColorsChanged: fill.stops = colors.map((color, index) => stopComponent.createObject(fill, {
        position: colors.length > 1 ? index / (colors.length - 1) : 0, color: color }))
}
