// The placeholder card of the "plainShelves" diagnostics mode: a tinted rounded rectangle with the title.
import QtQuick
import Tovrani.Core

Rectangle {
    property string title
    radius: 14
    color: Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.18)

    Text {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        text: parent.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.secondaryLabelColor
    }
}
