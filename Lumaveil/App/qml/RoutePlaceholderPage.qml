// An empty page titled by its route.
import QtQuick
import Tovrani.Core

Item {
    id: placeholder
    property string title

    Text {
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 28
        anchors.topMargin: 44
        text: placeholder.title
        textFormat: Text.PlainText
        font: Theme.largeTitleFont
        color: Theme.labelColor
    }
}
