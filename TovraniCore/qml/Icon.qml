import QtQuick
import Qt5Compat.GraphicalEffects
import Tovrani.Core

// A system symbol drawn from the icon registry in one colour.
Item {
    id: root

    property string name
    property color color: Theme.labelColor
    property real size: Theme.iconSize

    implicitWidth: size
    implicitHeight: size

    Image {
        id: image
        anchors.fill: parent
        source: root.name.length > 0 ? IconRegistry.url(root.name) : ""
        sourceSize: Qt.size(root.width * 2, root.height * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: false
    }

    ColorOverlay {
        anchors.fill: image
        source: image
        color: root.color
    }
}
