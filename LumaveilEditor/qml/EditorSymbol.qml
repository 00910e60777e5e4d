import QtQuick
import QtQuick.Controls.impl
import Tovrani.Core

// A system symbol in one colour, as Icon draws it, for the editor's panes. The picture is tinted once
// when it loads, so each symbol is a plain image that batches with the others; Icon's colour overlay is a
// shader effect per symbol, redrawn with every video frame of the preview beside it.
Item {
    id: root

    property string name
    property color color: Theme.labelColor
    property real size: Theme.iconSize

    implicitWidth: size
    implicitHeight: size

    IconImage {
        anchors.fill: parent
        source: root.name.length > 0 ? IconRegistry.url(root.name) : ""
        sourceSize: Qt.size(root.width * 2, root.height * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        color: root.color
    }
}
