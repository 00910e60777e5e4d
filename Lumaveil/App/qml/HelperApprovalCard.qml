import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

// The helper is needed and not connected: why it runs as root, why it is missing, and the button that
// asks systemd to enable it (polkit asks for the permission) or, when enabling cannot help, reads its
// state again.
Item {
    id: root
    objectName: "helperApprovalCard"
    property bool isEnabling: false
    // The last attempt's failure, shown in place of the explanation.
    property string errorText
    // Why the helper is not connected.
    property string reason
    // Its unit waits to be enabled.
    property bool canEnable: true
    signal enableHelper()
    signal checkAgain()

    implicitWidth: 357 + 24
    // At least 272 high; the explanation wraps to whatever height it needs.
    implicitHeight: Math.max(272, preview.height + texts.height + button.height + 24) + 16

    SettingsGroupBox {
        anchors.fill: parent
        Column {
            width: 357
            height: root.implicitHeight - 16
            spacing: 8
            LoginItemPreview {
                id: preview
                anchors.horizontalCenter: parent.horizontalCenter
                height: Math.max(136, 272 - 8 - texts.height - button.height - 16)
            }
            Column {
                id: texts
                width: parent.width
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
                                                    : qsTr("Lumaveil's helper runs as root to repair file permissions in the system aerial store and to restart the aerial asset service. It is the systemd service com.tovrani.LumaveilDaemon; enabling it asks for permission through polkit.")
                                                      + (root.reason.length > 0 ? "\n\n" + root.reason : "")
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
                text: root.canEnable ? qsTr("Enable Helper") : qsTr("Check Again")
                onClicked: root.canEnable ? root.enableHelper() : root.checkAgain()
            }
        }
    }
}
