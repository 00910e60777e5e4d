import QtQuick
import Tovrani.Core

// A 52-point plain section heading, its title on the bottom edge at the leading side.
Item {
    property alias title: label.text
    implicitHeight: 52
    height: 52

    Text {
        id: label
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        textFormat: Text.PlainText
        font.pixelSize: 17
        font.bold: true
        color: Theme.labelColor
    }
}
