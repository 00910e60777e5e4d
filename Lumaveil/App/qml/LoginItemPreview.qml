import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

// A mock service row whose switch a pointer turns on, looping while shown.
Item {
    id: root
    objectName: "loginItemPreview"
    implicitWidth: 360
    implicitHeight: 70

    LoginItemPreviewModel {
        id: preview
    }
    Component.onCompleted: if (visible) preview.start()
    onVisibleChanged: visible ? preview.start() : preview.stop()
    Component.onDestruction: preview.stop()

    SettingsGroupBox {
        id: cell
        anchors.centerIn: parent
        width: 340
        Row {
            width: parent.width
            spacing: 12
            topPadding: 6
            bottomPadding: 6
            leftPadding: 8
            Item {
                width: 42
                height: 42
                anchors.verticalCenter: parent.verticalCenter
                Icon { anchors.centerIn: parent; name: "shield.fill"; size: 42; color: Qt.rgba(0.5, 0.5, 0.5, 0.2) }
                Icon { anchors.centerIn: parent; name: "drop.fill"; size: 25; color: "#1E90FF" }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: cell.width - 42 - 12 - 70
                spacing: 2
                Text { text: "Lumaveil"; font.pixelSize: 13; font.weight: Font.DemiBold; color: Theme.labelColor }
                Text { text: qsTr("System service"); font.pixelSize: 11; color: Theme.secondaryLabelColor }
            }
            Item {
                // Inside the row's edge, under the pointer's click point.
                width: 36
                height: 42
                anchors.verticalCenter: parent.verticalCenter
                // Two switches cross-fading stand for one that is replaced, not slid.
                SettingsSwitch {
                    anchors.centerIn: parent
                    small: true
                    dimsWhenDisabled: false
                    checked: false
                    enabled: false
                    opacity: preview.isOn ? 0 : 1
                    Behavior on opacity { NumberAnimation { duration: preview.fadeDuration } }
                }
                SettingsSwitch {
                    objectName: "loginItemSwitchOn"
                    anchors.centerIn: parent
                    small: true
                    dimsWhenDisabled: false
                    checked: true
                    enabled: false
                    opacity: preview.isOn ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: preview.fadeDuration } }
                }
            }
        }
    }
    Icon {
        objectName: "loginItemCursor"
        name: "cursorarrow"
        size: 20
        color: "black"
        x: preview.cursorPosition.x
        y: preview.cursorPosition.y
        opacity: preview.showCursor ? 1 : 0
        scale: preview.clickDown ? 0.8 : 1
        Behavior on x { NumberAnimation { duration: preview.moveDuration; easing.type: Easing.InOutQuad } }
        Behavior on y { NumberAnimation { duration: preview.moveDuration; easing.type: Easing.InOutQuad } }
        Behavior on opacity { NumberAnimation { duration: preview.fadeDuration; easing.type: Easing.OutQuad } }
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }
}
