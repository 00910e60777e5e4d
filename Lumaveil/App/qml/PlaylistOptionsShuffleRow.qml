// The shuffle switch of the playlist options.
import QtQuick
import QtQuick.Layouts
import Tovrani.Core

PlaylistOptionsRowBase {
    id: root

    property bool isShuffled: false

    Rectangle {
        objectName: "shuffleBadge"
        Layout.preferredWidth: 22
        Layout.preferredHeight: 22
        radius: 11
        color: root.isShuffled ? Theme.accentColor
                               : Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.15)
        Icon {
            anchors.centerIn: parent
            name: "shuffle"
            size: 10
            color: root.isShuffled ? "white" : Theme.secondaryLabelColor
        }
    }
    Text {
        objectName: "shuffleLabel"
        text: qsTr("Shuffle")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: root.isShuffled ? Theme.accentColor : Theme.labelColor
    }
    Item { Layout.fillWidth: true }
}
