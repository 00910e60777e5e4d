// A circle outline drawn inside its frame with an angular gradient of up to six colours, in one shader
// pass (no offscreen layer).
import QtQuick

ShaderEffect {
    id: ring
    property real diameter: 80
    property real lineWidth: 2
    property var colors: []
    property real colorOpacity: 1

    function stopColor(i) {
        const n = colors.length
        if (n === 0)
            return Qt.rgba(0, 0, 0, 1)
        const c = colors[Math.min(i, n - 1)]
        return Qt.rgba(c.r, c.g, c.b, 1)
    }
    function stopAlpha(i) {
        const n = colors.length
        return n === 0 ? 0 : colors[Math.min(i, n - 1)].a * colorOpacity
    }

    width: diameter
    height: diameter
    readonly property real stopCount: Math.min(colors.length, 6)
    readonly property color color0: stopColor(0)
    readonly property color color1: stopColor(1)
    readonly property color color2: stopColor(2)
    readonly property color color3: stopColor(3)
    readonly property color color4: stopColor(4)
    readonly property color color5: stopColor(5)
    readonly property vector4d alphas0: Qt.vector4d(stopAlpha(0), stopAlpha(1), stopAlpha(2), stopAlpha(3))
    readonly property point alphas1: Qt.point(stopAlpha(4), stopAlpha(5))
    fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/App/shaders/avatarRing.frag.qsb"
}
