import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

// Settings: lock-screen support, the helper card while the legacy path needs the helper and it is not
// connected, blocked tags and the style interests, in one column of at most 680 points.
NavigationScrollView {
    id: root
    objectName: "settingsPage"
    title: qsTr("Settings")
    titleThreshold: 46

    SettingsViewModel {
        id: settings
    }
    BlockedTagsModel {
        id: tagState
    }

    Item {
        width: root.width
        height: column.height + 40
        Column {
            id: column
            width: Math.min(680, root.width - 40)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            spacing: 4

            Text {
                objectName: "settingsTitle"
                width: parent.width
                bottomPadding: 8
                text: qsTr("Settings")
                font.pixelSize: 22
                font.weight: Font.DemiBold
                color: Theme.labelColor
            }
            SettingsGroupBox {
                objectName: "lockScreenGroup"
                width: parent.width
                Column {
                    width: parent.width
                    spacing: 8
                    Item {
                        width: parent.width
                        height: lockSwitch.implicitHeight
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Enable Lock Screen Support")
                            font.pixelSize: 13
                            color: Theme.labelColor
                        }
                        SettingsSwitch {
                            id: lockSwitch
                            objectName: "lockScreenSwitch"
                            anchors.right: parent.right
                            checked: settings.enableAerialCreation
                            onToggled: settings.enableAerialCreation = checked
                            Accessible.name: qsTr("Enable Lock Screen Support")
                        }
                    }
                    SettingsReveal {
                        objectName: "customWallpapersReveal"
                        width: parent.width
                        shown: settings.enableAerialCreation
                        Column {
                            width: parent.width
                            spacing: 8
                            Rectangle {
                                width: parent.width
                                height: 1
                                color: Theme.separatorColor
                            }
                            Item {
                                objectName: "customWallpapersRow"
                                width: parent.width
                                height: 28
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Custom System Wallpapers")
                                    font.pixelSize: 13
                                    color: Theme.labelColor
                                }
                                AbstractButton {
                                    id: infoButton
                                    objectName: "customWallpapersInfo"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    focusPolicy: Qt.StrongFocus
                                    padding: 2
                                    Accessible.name: qsTr("About Custom System Wallpapers")
                                    contentItem: Row {
                                        spacing: 4
                                        Text {
                                            objectName: "customWallpapersStatus"
                                            text: settings.wallpaperStatus
                                            font.pixelSize: 12
                                            color: Theme.secondaryLabelColor
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                        Icon { name: "questionmark.circle"; size: 14; color: Theme.secondaryLabelColor; anchors.verticalCenter: parent.verticalCenter }
                                    }
                                    background: FocusRing {
                                        active: infoButton.visualFocus
                                        offset: 1
                                        targetRadius: 4
                                    }
                                    Keys.onReturnPressed: clicked()
                                    Keys.onEnterPressed: clicked()
                                    // A press on the button itself while the popover is open closes it; the popover's
                                    // close on a press outside leaves the button alone, so it does not reopen.
                                    onClicked: info.visible ? info.close() : info.open()
                                }
                                Popup {
                                    id: info
                                    objectName: "customWallpapersPopover"
                                    x: infoButton.x - width - 8
                                    y: (parent.height - height) / 2
                                    width: 300
                                    padding: 16
                                    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                                    // Takes the focus while open, so that Escape reaches it; the button has it back after.
                                    focus: true
                                    onClosed: if (infoButton.visible) infoButton.forceActiveFocus(Qt.OtherFocusReason)
                                    background: Rectangle {
                                        radius: 8
                                        color: Theme.isDark, Theme.materialColor(6)
                                        border.color: Theme.separatorColor
                                    }
                                    contentItem: Column {
                                        spacing: 8
                                        Text { text: qsTr("Custom System Wallpapers"); font.pixelSize: 13; font.weight: Font.DemiBold; color: Theme.labelColor }
                                        Text {
                                            objectName: "customWallpapersPopoverText"
                                            width: 300 - 32
                                            wrapMode: Text.Wrap
                                            text: settings.wallpaperStatusDetail
                                            font.pixelSize: 13
                                            color: Theme.labelColor
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "lockScreenExplanation"
                x: 4
                width: parent.width - 8
                wrapMode: Text.Wrap
                text: qsTr("On: once its helper is connected, Lumaveil keeps your wallpapers' videos, in their formats, in its own folder; no Linux lock screen shows them.") + "\n\n"
                    + qsTr("Off: a still frame of the playing wallpaper becomes the desktop picture.")
                font.pixelSize: 11
                color: Theme.secondaryLabelColor
            }
            Item { width: 1; height: 8 }
            // The card and the 8 points after it.
            SettingsReveal {
                objectName: "helperApprovalReveal"
                width: parent.width
                shown: settings.helperNeeded
                Column {
                    width: parent.width
                    spacing: 4
                    HelperApprovalCard {
                        anchors.horizontalCenter: parent.horizontalCenter
                        isEnabling: settings.isEnablingHelper
                        errorText: settings.helperError
                        reason: settings.helperReason
                        canEnable: settings.canEnableHelper
                        onEnableHelper: settings.enableHelper()
                        onCheckAgain: settings.refreshHelperStatus()
                    }
                    Item { width: 1; height: 8 }
                }
            }
            BlockedTagsSection {
                width: parent.width
            }
            SettingsReveal {
                objectName: "blockedTagsExplanationReveal"
                width: parent.width
                shown: tagState.enabled
                duration: Theme.defaultModerate
                Text {
                    objectName: "blockedTagsExplanation"
                    x: 4
                    width: parent.width - 8
                    wrapMode: Text.Wrap
                    text: qsTr("Lumaveils containing any of these tags will be hidden across Browse, Search, and Featured.")
                    font.pixelSize: 11
                    color: Theme.secondaryLabelColor
                }
            }
            Item { width: 1; height: 8 }
            StylePreferencesSection {
                width: parent.width
            }
        }
    }
}
