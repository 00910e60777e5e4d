import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core

// What a list or grid shows when it has nothing: a symbol, a heading, a message and, with both a title
// and an action, one prominent button.
Item {
    id: root

    property string icon
    property string title
    property string message
    property string actionTitle
    property var action: null

    implicitWidth: column.implicitWidth + 80
    implicitHeight: column.implicitHeight + 80

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 80)
        spacing: 16

        Icon {
            objectName: "emptyStateIcon"
            Layout.alignment: Qt.AlignHCenter
            name: root.icon
            size: 48
            color: Theme.secondaryLabelColor
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Text {
                objectName: "emptyStateTitle"
                Layout.alignment: Qt.AlignHCenter
                text: root.title
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.weight: Font.Medium
                color: Theme.labelColor
            }
            Text {
                objectName: "emptyStateMessage"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: Math.max(0, root.width - 80)
                text: root.message
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 13
                color: Theme.secondaryLabelColor
            }
        }
        ProminentButton {
            objectName: "emptyStateAction"
            Layout.alignment: Qt.AlignHCenter
            visible: root.actionTitle.length > 0 && typeof root.action === "function"
            text: root.actionTitle
            onClicked: root.action()
        }
    }
}
