// One play-each-item option: a check mark (kept invisible when unchecked, so rows align), the
// option's symbol and its label.
import QtQuick
import QtQuick.Layouts
import Tovrani.Core

PlaylistOptionsRowBase {
    id: root

    property string label
    property string symbol
    property bool checked: false

    Item {
        Layout.preferredWidth: 14
        Layout.preferredHeight: 14
        Icon {
            objectName: "modeCheckmark"
            anchors.centerIn: parent
            name: "checkmark"
            size: 13
            color: Theme.accentColor
            opacity: root.checked ? 1 : 0
        }
    }
    Item {
        Layout.preferredWidth: 22
        Layout.preferredHeight: 16
        Icon {
            anchors.centerIn: parent
            name: root.symbol
            size: 13
            color: root.checked ? Theme.accentColor : Theme.secondaryLabelColor
        }
    }
    Text {
        objectName: "modeLabel"
        text: root.label
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: root.checked ? Theme.accentColor : Theme.labelColor
    }
    Item { Layout.fillWidth: true }
}
