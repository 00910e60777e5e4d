import QtQuick
import Tovrani.Core

// The large in-page title, as tall as the scroll threshold at which the window takes the title over.
Item {
    property alias text: label.text
    implicitHeight: 46
    implicitWidth: label.implicitWidth
    height: 46

    Text {
        id: label
        y: 8
        width: parent.width
        textFormat: Text.PlainText
        font.pixelSize: 34
        font.bold: true
        color: Theme.labelColor
        elide: Text.ElideRight
    }
}
