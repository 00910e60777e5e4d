import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

// The helper's systemd service waits to be enabled: what it is, and the button that asks systemd to
// enable it (polkit asks for the permission).
Item {
    id: root
    objectName: "helperApprovalCard"
    property bool isEnabling: false
    // The last attempt's failure, shown in place of the explanation.
    property string errorText
    signal enableHelper()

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
                    text: qsTr("Enable the Lumaveil Helper")
                    font.pixelSize: 17
                    font.bold: true
                    color: Theme.labelColor
                }
                Text {
                    x: 20
                    width: parent.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    objectName: "helperApprovalMessage"
                    text: root.errorText.length > 0 ? root.errorText
                                                    : qsTr("The helper runs as the systemd service com.tovrani.LumaveilDaemon. Enabling it asks for permission through polkit.")
                    font.pixelSize: 13
                    color: root.errorText.length > 0 ? Theme.redColor : Theme.secondaryLabelColor
                }
            }
            ProminentButton {
                id: button
                objectName: "helperEnableButton"
                anchors.horizontalCenter: parent.horizontalCenter
                leftPadding: 18
                rightPadding: 18
                enabled: !root.isEnabling
                text: qsTr("Enable Helper")
                onClicked: root.enableHelper()
            }
        }
    }
}
