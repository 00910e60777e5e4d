import QtQuick
import QtQuick.Controls.impl
import Tovrani.Core

// A system symbol in one colour, as Icon draws it, for views redrawn with every video frame (the editor's
// panes beside its preview, the pages around a playing hero preview). The picture is tinted once when it
// loads, so each symbol is a plain image that batches with the others; Icon's colour overlay is a shader
// effect of its own per symbol, drawn again with each frame.
Item {
    id: root

    property string name
    property color color: Theme.labelColor
    property real size: Theme.iconSize

    implicitWidth: size
    implicitHeight: size

    // Icon's overlay mixes its colour into the symbol's own dark grey by the colour's alpha: a
    // translucent colour tints the symbol rather than fading it.
    readonly property color symbolColor: "#2e3436"
    readonly property color drawnColor: Qt.rgba(symbolColor.r + (color.r - symbolColor.r) * color.a,
                                                symbolColor.g + (color.g - symbolColor.g) * color.a,
                                                symbolColor.b + (color.b - symbolColor.b) * color.a, 1)

    IconImage {
        anchors.fill: parent
        source: root.name.length > 0 ? IconRegistry.url(root.name) : ""
        sourceSize: Qt.size(root.width * 2, root.height * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        color: root.drawnColor
    }
}
