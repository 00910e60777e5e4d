import QtQuick
import QtQuick.Shapes

// A rounded tile filled with a linear gradient of any number of colours, top-leading to bottom-trailing.
Shape {
    id: tile

    property var colors: []
    property real radius: 20

    antialiasing: true

    onColorsChanged: fill.stops = colors.map((color, index) => stopComponent.createObject(fill, {
        position: colors.length > 1 ? index / (colors.length - 1) : 0, color: color }))

    Component {
        id: stopComponent
        GradientStop {}
    }

    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            id: fill
            x1: 0; y1: 0
            x2: tile.width; y2: tile.height
        }
        startX: tile.radius; startY: 0
        PathLine { x: tile.width - tile.radius; y: 0 }
        PathArc { x: tile.width; y: tile.radius; radiusX: tile.radius; radiusY: tile.radius }
        PathLine { x: tile.width; y: tile.height - tile.radius }
        PathArc { x: tile.width - tile.radius; y: tile.height; radiusX: tile.radius; radiusY: tile.radius }
        PathLine { x: tile.radius; y: tile.height }
        PathArc { x: 0; y: tile.height - tile.radius; radiusX: tile.radius; radiusY: tile.radius }
        PathLine { x: 0; y: tile.radius }
        PathArc { x: tile.radius; y: 0; radiusX: tile.radius; radiusY: tile.radius }
    }
}
