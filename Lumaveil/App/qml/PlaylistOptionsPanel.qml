// The inset block under a display row: shuffle on or off and how long each item plays.
import QtQuick
import QtQuick.Layouts
import Tovrani.Core

Item {
    id: root

    property bool isShuffled: false
    // {label, symbol, checked} per option, in order.
    property var options: []

    signal toggleShuffle()
    signal selectMode(int option)

    implicitWidth: 260
    implicitHeight: column.implicitHeight + 10 + 8

    Rectangle {
        objectName: "playlistOptionsBackground"
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        color: Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.05)
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 4 + 10
        spacing: 0

        PlaylistOptionsHeader { text: "Playlist Options" }
        PlaylistOptionsShuffleRow {
            objectName: "shuffleRow"
            Layout.fillWidth: true
            isShuffled: root.isShuffled
            onClicked: root.toggleShuffle()
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 15
            Layout.rightMargin: 15
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            implicitHeight: 1
            color: Theme.separatorColor
            opacity: 0.8
        }
        PlaylistOptionsHeader { text: "Play Each Item" }
        Repeater {
            model: root.options
            delegate: PlaylistOptionsModeRow {
                required property var modelData
                required property int index
                objectName: "modeOption_" + index
                Layout.fillWidth: true
                label: modelData.label
                symbol: modelData.symbol
                checked: modelData.checked
                onClicked: root.selectMode(index)
            }
        }
        Item { implicitHeight: 4 }
    }
}
