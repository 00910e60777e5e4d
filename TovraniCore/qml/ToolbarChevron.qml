import QtQuick
import QtQuick.Shapes
import Tovrani.Core

// The back chevron of the navigation bar.
Shape {
    id: chevron
    property color color: Theme.labelColor
    implicitWidth: 8
    implicitHeight: 14

    ShapePath {
        strokeColor: chevron.color
        strokeWidth: 2
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        startX: chevron.width - 1; startY: 1
        PathLine { x: 1; y: chevron.height / 2 }
        PathLine { x: chevron.width - 1; y: chevron.height - 1 }
    }
}
