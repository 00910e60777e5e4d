import QtQuick
import QtQuick.Layouts
import Tovrani.Core

// One cell of the information table: a blue symbol and a one-line value.
RowLayout {
    id: item
    property string icon
    property string value
    Layout.fillWidth: true
    Layout.preferredWidth: 1
    spacing: 6

    Item {
        implicitWidth: 12
        implicitHeight: 12
        Icon { anchors.centerIn: parent; name: item.icon; size: 11; color: "#0a84ff" }
    }
    Text {
        Layout.fillWidth: true
        text: item.value
        textFormat: Text.PlainText
        font.pointSize: 11
        font.weight: Font.Medium
        color: Theme.labelColor
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
