import QtQuick
import QtQuick.Controls
import Tovrani.Core

// One tag as a small capsule button; the caller decides what a click does.
Item {
    id: root
    objectName: "libraryTag_" + tag

    required property string tag
    signal activated()

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 8

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.12)
        border.width: 1
        border.color: Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.08)
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: root.tag
        textFormat: Text.PlainText
        maximumLineCount: 1
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Theme.labelColor
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: "Search for " + tag
    MouseArea {
        anchors.fill: parent
        onClicked: root.activated()
    }
}
