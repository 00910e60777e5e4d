// The tier symbol (a diamond, as "suit.diamond.fill") painted with a gradient over the given colours:
// top-leading to bottom-trailing, or leading to trailing.
import QtQuick
import QtQuick.Shapes

Shape {
    id: root
    objectName: "diamondSymbol"
    property real size: 12
    property var colors: []
    property bool horizontal: false
    readonly property color startColor: colors.length > 0 ? colors[0] : "gray"
    readonly property color middleColor: colors.length > 2 ? colors[Math.floor(colors.length / 2)] : startColor
    readonly property color endColor: colors.length > 1 ? colors[colors.length - 1] : startColor

    width: size * 0.72
    height: size
    layer.enabled: true
    layer.samples: 4
    ShapePath {
        strokeWidth: 0
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            x1: 0; y1: root.horizontal ? root.height / 2 : 0
            x2: root.width; y2: root.horizontal ? root.height / 2 : root.height
            GradientStop { position: 0; color: root.startColor }
            GradientStop { position: 0.5; color: root.middleColor }
            GradientStop { position: 1; color: root.endColor }
        }
        startX: root.width / 2; startY: 0
        PathQuad { x: root.width; y: root.height / 2; controlX: root.width * 0.62; controlY: root.height * 0.3 }
        PathQuad { x: root.width / 2; y: root.height; controlX: root.width * 0.62; controlY: root.height * 0.7 }
        PathQuad { x: 0; y: root.height / 2; controlX: root.width * 0.38; controlY: root.height * 0.7 }
        PathQuad { x: root.width / 2; y: 0; controlX: root.width * 0.38; controlY: root.height * 0.3 }
    }
}
