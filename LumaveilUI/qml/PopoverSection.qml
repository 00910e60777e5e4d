import QtQuick
import QtQuick.Layouts
import Tovrani.Core

// A titled group of popover rows; every group but the first starts with a divider.
ColumnLayout {
    id: root

    property string title
    property bool isFirst: false
    default property alias content: rows.data

    spacing: 0
    Layout.fillWidth: true

    Rectangle {
        objectName: "popoverDivider"
        visible: !root.isFirst
        Layout.fillWidth: true
        Layout.leftMargin: 15
        Layout.rightMargin: 15
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        implicitHeight: 1
        color: Theme.separatorColor
        opacity: 0.8
    }
    Text {
        objectName: "popoverSectionTitle"
        Layout.leftMargin: 15
        Layout.rightMargin: 15
        Layout.topMargin: root.isFirst ? 12 : 4
        Layout.bottomMargin: 2
        text: root.title
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Theme.secondaryLabelColor
    }
    ColumnLayout {
        id: rows
        spacing: 0
        Layout.fillWidth: true
    }
}
