// An empty page titled by its route.
import QtQuick
import Tovrani.Core

Item {
    id: placeholder
    property string title
    // The height of the window's title bar over the page.
    readonly property real topInset: SafeArea.top

    Text {
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 28
        anchors.topMargin: 44 + placeholder.topInset
        text: placeholder.title
        textFormat: Text.PlainText
        font: Theme.largeTitleFont
        color: Theme.labelColor
    }
}
