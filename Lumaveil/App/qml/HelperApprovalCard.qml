import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

// Approve Background Item: what to enable and the button that asks the system to.
Item {
    id: root
    objectName: "helperApprovalCard"
    signal openSettings()

    implicitWidth: 357 + 24
    implicitHeight: 272 + 16

    SettingsGroupBox {
        anchors.fill: parent
        Column {
            width: 357
            height: 272
            spacing: 8
            LoginItemPreview {
                anchors.horizontalCenter: parent.horizontalCenter
                height: 272 - 8 - texts.height - button.height - 16
            }
            Column {
                id: texts
                width: parent.width
                height: 80
                spacing: 8
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Approve Background Item")
                    font.pixelSize: 17
                    font.bold: true
                    color: Theme.labelColor
                }
                Text {
                    x: 20
                    width: parent.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Open System Settings > General > Login Items and enable the Lumaveil Background Item.")
                    font.pixelSize: 13
                    color: Theme.secondaryLabelColor
                }
            }
            ProminentButton {
                id: button
                objectName: "helperOpenSettings"
                anchors.horizontalCenter: parent.horizontalCenter
                leftPadding: 18
                rightPadding: 18
                text: qsTr("Open Settings")
                onClicked: root.openSettings()
            }
        }
    }
}
