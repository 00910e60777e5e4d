// The edit sheet of one's own profile: avatar (change, remove), display name (16), bio (48), website,
// the public switch, Cancel and Save.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

ModalSheet {
    id: sheet
    // The fields' own frame in the Theme's colours (the same in any controls palette).
    component FieldFrame: Rectangle {
        radius: 5
        color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.9)
        border.width: 1
        border.color: Theme.separatorColor
    }
    // The fields' placeholders: legible on their frames in either scheme (the secondary label is a shade
    // too light on the white field).
    readonly property color placeholderColor: Theme.isDark ? Theme.secondaryLabelColor : Qt.rgba(0, 0, 0, 0.56)
    // The text's inset from the frame's edge, the same in the one-line fields and the bio.
    readonly property real fieldInset: 8
    objectName: "profileEditSheet"
    required property ProfileEditModel editor
    // The dim is marked too: while the sheet is up no card beneath lifts or takes a click.
    Overlay.modal: ModalSheetDim {}
    dim: true
    visible: editor.isEditingProfile
    closePolicy: Popup.CloseOnEscape
    onClosed: editor.isEditingProfile = false
    width: 400
    implicitHeight: 550
    padding: 30
    background: Rectangle {
        radius: 12
        color: Theme.windowBackgroundColor
        border.width: 1
        border.color: Theme.separatorColor
    }

    // In a window too low for the whole form it scrolls, the focused field kept in view.
    contentItem: Flickable {
        id: scroller
        objectName: "profileEditScroller"
        clip: true
        contentWidth: width
        contentHeight: form.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        FocusScroller { view: scroller }

        ColumnLayout {
            id: form
            width: scroller.width
            height: Math.max(scroller.height, implicitHeight)
            spacing: 8

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Edit Profile")
                font.pixelSize: Theme.title2Font.pixelSize
                font.weight: Font.DemiBold
                color: Theme.labelColor
            }

            // Avatar.
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 140
                implicitHeight: 140
                ProfileAvatarPicture {
                    objectName: "editAvatarPreview"
                    anchors.fill: parent
                    image: sheet.editor.editAvatarImage
                    hasImage: sheet.editor.hasEditAvatar
                }
                Item {
                    objectName: "removeAvatarButton"
                    visible: sheet.editor.hasEditAvatar
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.rightMargin: 8
                    anchors.topMargin: 8
                    width: 24
                    height: 24
                    Rectangle {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        radius: 9
                        color: Qt.rgba(0, 0, 0, 0.6)
                    }
                    Icon {
                        anchors.fill: parent
                        size: 24
                        name: "xmark.circle.fill"
                        color: "white"
                    }
                    TapHandler { onTapped: sheet.editor.removeEditAvatar() }
                }
            }
            SettingsPushButton {
                objectName: "changeAvatarButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                text: qsTr("Change Avatar")
                onClicked: sheet.editor.chooseAvatar()
            }

            // First section: name, bio, website.
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 8
                implicitHeight: fields.implicitHeight + 16
                radius: 8
                color: Theme.controlBackgroundColor
                border.width: 1
                border.color: Theme.separatorColor
                ColumnLayout {
                    id: fields
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 6
                    RowLayout {
                        Layout.fillWidth: true
                        TextField {
                            id: nameField
                            objectName: "editDisplayNameField"
                            color: Theme.labelColor
                            placeholderTextColor: sheet.placeholderColor
                            leftPadding: sheet.fieldInset
                            rightPadding: sheet.fieldInset
                            background: FieldFrame {}
                            FocusRing { objectName: "editDisplayNameFocusRing"; targetRadius: 5; active: nameField.activeFocus }
                            Layout.fillWidth: true
                            placeholderText: qsTr("Display Name")
                            text: sheet.editor.editDisplayName
                            onTextEdited: {
                                sheet.editor.editDisplayName = text
                                if (text !== sheet.editor.editDisplayName)
                                    text = sheet.editor.editDisplayName
                            }
                        }
                        Text {
                            objectName: "displayNameCounter"
                            text: sheet.editor.displayNameCounter
                            font: Theme.captionFont
                            color: Theme.secondaryLabelColor
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        TextArea {
                            id: bioField
                            objectName: "editBioField"
                            color: Theme.labelColor
                            placeholderTextColor: sheet.placeholderColor
                            leftPadding: sheet.fieldInset
                            rightPadding: sheet.fieldInset
                            background: FieldFrame {}
                            Layout.fillWidth: true
                            Layout.maximumHeight: 48
                            placeholderText: qsTr("Bio")
                            wrapMode: TextEdit.Wrap
                            // Tab and Shift+Tab move on, as in the other fields (the bio is one paragraph).
                            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                            FocusRing { objectName: "editBioFocusRing"; targetRadius: 5; active: bioField.activeFocus }
                            text: sheet.editor.editBio
                            onTextChanged: {
                                if (text === sheet.editor.editBio)
                                    return
                                sheet.editor.editBio = text
                                if (text !== sheet.editor.editBio)
                                    text = sheet.editor.editBio
                            }
                        }
                        Text {
                            Layout.alignment: Qt.AlignTop
                            objectName: "bioCounter"
                            text: sheet.editor.bioCounter
                            font: Theme.captionFont
                            color: Theme.secondaryLabelColor
                        }
                    }
                    TextField {
                        id: websiteField
                        objectName: "editWebsiteField"
                        color: Theme.labelColor
                        placeholderTextColor: sheet.placeholderColor
                        leftPadding: sheet.fieldInset
                        rightPadding: sheet.fieldInset
                        background: FieldFrame {}
                        FocusRing { objectName: "editWebsiteFocusRing"; targetRadius: 5; active: websiteField.activeFocus }
                        Layout.fillWidth: true
                        placeholderText: qsTr("Website")
                        inputMethodHints: Qt.ImhUrlCharactersOnly
                        text: sheet.editor.editWebsite
                        onTextEdited: sheet.editor.editWebsite = text
                        onAccepted: {
                            sheet.editor.submitWebsite()
                            text = sheet.editor.editWebsite
                        }
                    }
                }
            }

            // Second section: visibility.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: visibility.implicitHeight + 16
                radius: 8
                color: Theme.controlBackgroundColor
                border.width: 1
                border.color: Theme.separatorColor
                ColumnLayout {
                    id: visibility
                    anchors.fill: parent
                    anchors.margins: 8
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Public Profile")
                            font.pixelSize: 13
                            color: Theme.labelColor
                        }
                        SettingsSwitch {
                            objectName: "editPublicSwitch"
                            checked: sheet.editor.editIsPublic
                            onToggled: sheet.editor.editIsPublic = checked
                        }
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: -2
                wrapMode: Text.Wrap
                text: qsTr("When disabled, other users won't be able to view your profile, including your submissions or stats.")
                font: Theme.captionFont
                color: Theme.secondaryLabelColor
            }

            Item { Layout.fillHeight: true }

            RowLayout {
                Layout.fillWidth: true
                SettingsPushButton {
                    objectName: "editCancelButton"
                    text: qsTr("Cancel")
                    onClicked: sheet.editor.cancelEditing()
                }
                Item { Layout.fillWidth: true }
                ProminentButton {
                    objectName: "editSaveButton"
                    enabled: !sheet.editor.isSavingProfile
                    text: sheet.editor.isSavingProfile ? qsTr("Saving...") : qsTr("Save")
                    onClicked: sheet.editor.saveProfile()
                }
            }
        }
    }
}
