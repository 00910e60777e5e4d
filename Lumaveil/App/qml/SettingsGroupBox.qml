import QtQuick
import Tovrani.Core

// The Settings page's group box: its content padded 8 by 12 on the regular material, in a rounded
// rectangle with a hairline separator border.
Item {
    id: root
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width + 24
    implicitHeight: holder.childrenRect.height + 16

    VisualEffectView {
        anchors.fill: parent
        radius: 8
        material: VisualEffectView.Material.ContentBackground
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 0.5
        border.color: Theme.separatorColor
    }
    Item {
        id: holder
        x: 12
        y: 8
        width: root.width - 24
        height: childrenRect.height
    }
}
