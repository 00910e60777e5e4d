// A circle outline drawn inside its frame with an angular gradient of up to eight colours.
import QtQuick
import QtQuick.Shapes

Shape {
    id: ring
    property real diameter: 80
    property real lineWidth: 2
    property var colors: []
    property real colorOpacity: 1

    function stopColor(i) {
        const n = colors.length
        if (n === 0)
            return "transparent"
        const c = colors[Math.min(i, n - 1)]
        return Qt.rgba(c.r, c.g, c.b, c.a * colorOpacity)
    }
    function stopPosition(i) {
        const n = colors.length
        return n > 1 ? Math.min(i, n - 1) / (n - 1) : 0
    }

    width: diameter
    height: diameter
    layer.enabled: true
    layer.samples: 4
    ShapePath {
        strokeWidth: 0
        strokeColor: "transparent"
        fillRule: ShapePath.OddEvenFill
        fillGradient: ConicalGradient {
            centerX: ring.diameter / 2; centerY: ring.diameter / 2; angle: 0
            GradientStop { position: ring.stopPosition(0); color: ring.stopColor(0) }
            GradientStop { position: ring.stopPosition(1); color: ring.stopColor(1) }
            GradientStop { position: ring.stopPosition(2); color: ring.stopColor(2) }
            GradientStop { position: ring.stopPosition(3); color: ring.stopColor(3) }
            GradientStop { position: ring.stopPosition(4); color: ring.stopColor(4) }
            GradientStop { position: ring.stopPosition(5); color: ring.stopColor(5) }
        }
        PathAngleArc {
            centerX: ring.diameter / 2; centerY: ring.diameter / 2
            radiusX: ring.diameter / 2; radiusY: ring.diameter / 2
            startAngle: 0; sweepAngle: 360
        }
        PathAngleArc {
            centerX: ring.diameter / 2; centerY: ring.diameter / 2
            radiusX: ring.diameter / 2 - ring.lineWidth; radiusY: ring.diameter / 2 - ring.lineWidth
            startAngle: 0; sweepAngle: 360; moveToStart: true
        }
    }
}
