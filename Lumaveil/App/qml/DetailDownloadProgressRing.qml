// The download button's ring: a faint full circle with the completed arc over it from the top,
// clockwise, or a short spinning arc while the fraction is unknown.
import QtQuick
import QtQuick.Shapes
import Tovrani.Core

Item {
    id: root

    property real progress: 0
    property bool indeterminate: true
    property color color: "white"
    property real lineWidth: 2

    readonly property real radius: Math.max(0, Math.min(width, height) / 2 - lineWidth / 2)

    Shape {
        anchors.fill: parent
        visible: !root.indeterminate
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: Qt.rgba(root.color.r, root.color.g, root.color.b, 0.3)
            strokeWidth: root.lineWidth
            fillColor: "transparent"
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.radius
                radiusY: root.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.radius
                radiusY: root.radius
                startAngle: -90
                sweepAngle: 360 * Math.max(0, Math.min(1, root.progress))
                Behavior on sweepAngle { NumberAnimation { duration: 100; easing.type: Easing.Linear } }
            }
        }
    }

    Shape {
        id: spinner
        anchors.fill: parent
        visible: root.indeterminate
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root.radius
                radiusY: root.radius
                startAngle: -90
                sweepAngle: 72
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
