import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

// Hide content with specific tags: the switch, the tags as removable chips and the field that adds one.
SettingsGroupBox {
    id: root
    objectName: "blockedTagsSection"

    BlockedTagsModel {
        id: tags
    }
    // Set once the first chips are laid out: later chips animate in.
    property bool chipsShown: false
    Component.onCompleted: chipsShown = true

    Column {
        width: parent.width
        spacing: 8

        Item {
            width: parent.width
            height: blockingSwitch.implicitHeight
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Hide content with specific tags")
                font.pixelSize: 13
                color: Theme.labelColor
            }
            SettingsSwitch {
                id: blockingSwitch
                objectName: "tagBlockingSwitch"
                anchors.right: parent.right
                checked: tags.enabled
                onToggled: tags.enabled = checked
            }
        }
        // The editor slides in and out with the switch, and the group box's height follows it.
        SettingsReveal {
            objectName: "blockedTagsEditorReveal"
            width: parent.width
            shown: tags.enabled
            duration: Theme.defaultModerate
            Column {
                width: parent.width
                spacing: 8
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.separatorColor
                }
                FlowLayout {
                    objectName: "blockedTagChips"
                    visible: tags.tags.length > 0
                    width: parent.width
                    spacing: 6
                    Repeater {
                        // Rows keep their identity: a change adds or removes only its own chip.
                        model: tags.chips
                        delegate: Rectangle {
                            id: chip
                            required property string tag
                            property bool leaving: false
                            objectName: "blockedTag_" + tag
                            implicitWidth: chipRow.implicitWidth + 16
                            implicitHeight: chipRow.implicitHeight + 8
                            radius: height / 2
                            color: Qt.alpha(Theme.quaternaryLabelColor, Math.max(Theme.quaternaryLabelColor.a, 0.25))
                            // Chips added while the section is shown grow in from 0.8 and fade in.
                            scale: 1
                            Component.onCompleted: if (root.chipsShown) appear.start()
                            ParallelAnimation {
                                id: appear
                                NumberAnimation { target: chip; property: "scale"; from: 0.8; to: 1; duration: 200; easing.type: Easing.InOutQuad }
                                NumberAnimation { target: chip; property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.InOutQuad }
                            }
                            // A removed chip shrinks and fades out, then the tag goes.
                            SequentialAnimation {
                                id: disappear
                                ParallelAnimation {
                                    NumberAnimation { target: chip; property: "scale"; to: 0.8; duration: 200; easing.type: Easing.InOutQuad }
                                    NumberAnimation { target: chip; property: "opacity"; to: 0; duration: 200; easing.type: Easing.InOutQuad }
                                }
                                ScriptAction { script: tags.removeTag(chip.tag) }
                            }
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 4
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.tag
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    color: Theme.labelColor
                                }
                                Icon {
                                    objectName: "blockedTagRemove_" + chip.tag
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "xmark"
                                    size: 9
                                    color: Theme.secondaryLabelColor
                                    MouseArea {
                                        anchors.fill: parent
                                        anchors.margins: -4
                                        enabled: !chip.leaving
                                        onClicked: parent.remove()
                                    }
                                    function remove() {
                                        if (chip.leaving)
                                            return
                                        chip.leaving = true
                                        disappear.start()
                                    }
                                    // Tab reaches the remove mark; Space or Enter removes the tag.
                                    activeFocusOnTab: !chip.leaving
                                    Accessible.role: Accessible.Button
                                    Accessible.name: qsTr("Remove %1").arg(chip.tag)
                                    Keys.onSpacePressed: remove()
                                    Keys.onReturnPressed: remove()
                                    Keys.onEnterPressed: remove()
                                    FocusRing { targetRadius: 4; offset: 2 }
                                }
                            }
                        }
                    }
                }
                Row {
                    width: parent.width
                    spacing: 6
                    TextField {
                        id: input
                        objectName: "blockedTagInput"
                        width: parent.width - addButton.width - 6
                        placeholderText: qsTr("Add tag\u2026")
                        font.pixelSize: 12
                        color: Theme.labelColor
                        placeholderTextColor: Theme.tertiaryLabelColor
                        background: null
                        onAccepted: if (tags.addTag(text)) text = ""
                        // The field draws no frame of its own: the ring shows where typing goes.
                        FocusRing { active: input.activeFocus; targetRadius: 4; offset: 2 }
                    }
                    Text {
                        id: addButton
                        objectName: "blockedTagAdd"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "+"
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: Theme.secondaryLabelColor
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            onClicked: if (tags.addTag(input.text)) input.text = ""
                        }
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: qsTr("Add Tag")
                        Keys.onSpacePressed: if (tags.addTag(input.text)) input.text = ""
                        Keys.onReturnPressed: if (tags.addTag(input.text)) input.text = ""
                        FocusRing { targetRadius: 4; offset: 3 }
                    }
                }
            }
        }
    }
}
