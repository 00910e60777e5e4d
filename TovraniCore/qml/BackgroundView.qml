import QtQuick
import QtQuick.Shapes
import Tovrani.Core

// A rounded, optionally bordered background: radius, which corners are rounded, border and fill.
// Corners not in roundedCorners stay square. backgroundColorProvider, when set, is asked for the fill
// instead of backgroundColor.
Item {
    id: root

    enum Corner { MinXMinY = 1, MaxXMinY = 2, MinXMaxY = 4, MaxXMaxY = 8, All = 15 }

    property real cornerRadius: 0
    property color backgroundColor: "transparent"
    property var backgroundColorProvider: null
    property color borderColor: "transparent"
    property real borderWidth: 0
    // Bottom-left (MinXMinY) origin as on the original platform: MinY is the bottom edge.
    property int roundedCorners: 0
    property bool continuousCorners: false
    readonly property color fillColor: backgroundColorProvider ? backgroundColorProvider() : backgroundColor
    readonly property bool isOpaque: cornerRadius === 0 && backgroundColor.a === 1.0

    clip: true

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            id: path
            readonly property real inset: root.borderWidth / 2
            readonly property real w: root.width - root.borderWidth
            readonly property real h: root.height - root.borderWidth
            readonly property real r: Math.max(0, Math.min(root.cornerRadius, w / 2, h / 2))
            readonly property real topLeft: (root.roundedCorners & BackgroundView.Corner.MinXMaxY) ? r : 0
            readonly property real topRight: (root.roundedCorners & BackgroundView.Corner.MaxXMaxY) ? r : 0
            readonly property real bottomLeft: (root.roundedCorners & BackgroundView.Corner.MinXMinY) ? r : 0
            readonly property real bottomRight: (root.roundedCorners & BackgroundView.Corner.MaxXMinY) ? r : 0
            fillColor: root.fillColor
            strokeColor: root.borderWidth > 0 ? root.borderColor : "transparent"
            strokeWidth: root.borderWidth > 0 ? root.borderWidth : -1
            startX: inset + topLeft
            startY: inset
            PathLine { x: path.inset + path.w - path.topRight; y: path.inset }
            PathArc { x: path.inset + path.w; y: path.inset + path.topRight; radiusX: path.topRight; radiusY: path.topRight }
            PathLine { x: path.inset + path.w; y: path.inset + path.h - path.bottomRight }
            PathArc { x: path.inset + path.w - path.bottomRight; y: path.inset + path.h; radiusX: path.bottomRight; radiusY: path.bottomRight }
            PathLine { x: path.inset + path.bottomLeft; y: path.inset + path.h }
            PathArc { x: path.inset; y: path.inset + path.h - path.bottomLeft; radiusX: path.bottomLeft; radiusY: path.bottomLeft }
            PathLine { x: path.inset; y: path.inset + path.topLeft }
            PathArc { x: path.inset + path.topLeft; y: path.inset; radiusX: path.topLeft; radiusY: path.topLeft }
        }
    }
}
