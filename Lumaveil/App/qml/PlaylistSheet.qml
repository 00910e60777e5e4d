// The new and edit playlist sheet: a modal popup over the window. Nothing is written before Save.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.App

ModalSheet {
    id: sheet
    objectName: "playlistSheet"

    // Empty: create mode.
    property string playlistId
    readonly property PlaylistSheetModel model: sheetModel
    signal dismissed()

    // The dim is marked too: while the sheet is up no card beneath lifts or takes a click.
    Overlay.modal: ModalSheetDim {}
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: 340

    PlaylistSheetModel {
        id: sheetModel
        playlistId: sheet.playlistId
        onDismissRequested: sheet.close()
    }

    onOpened: {
        sheetModel.appear()
        nameField.forceActiveFocus()
    }
    onClosed: sheet.dismissed()

    background: Rectangle {
        color: Theme.windowBackgroundColor
        radius: Theme.cornerRadiusLarge
        border.width: Theme.borderWidth
        border.color: Theme.separatorColor
    }

    contentItem: ColumnLayout {
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 20
            Layout.bottomMargin: 20
            spacing: 20

            Text {
                objectName: "playlistSheetTitle"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                text: sheetModel.title
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.labelColor
            }

            // The artwork tile: a button, a drop target and, with an image, a remove button.
            Item {
                id: tile
                objectName: "playlistArtworkTile"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 160
                Layout.preferredHeight: 160
                property bool isDraggingOver: false
                // Tab reaches it; Return or Space chooses an image, as a click does.
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Choose Artwork")
                Keys.onReturnPressed: sheetModel.chooseArtwork()
                Keys.onEnterPressed: sheetModel.chooseArtwork()
                Keys.onSpacePressed: sheetModel.chooseArtwork()
                FocusRing { objectName: "playlistArtworkFocusRing"; targetRadius: 12 }

                Rectangle {
                    id: base
                    anchors.fill: parent
                    radius: 12
                    color: Theme.quaternaryLabelColor
                    clip: true
                    Image {
                        objectName: "playlistArtworkImage"
                        anchors.fill: parent
                        source: sheetModel.artworkSource
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        visible: sheetModel.hasImage
                        layer.enabled: true
                    }
                }

                Column {
                    objectName: "playlistArtworkPlaceholder"
                    anchors.centerIn: parent
                    spacing: 8
                    visible: !sheetModel.hasImage
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "photo.badge.plus"
                        size: 32
                        color: Theme.secondaryLabelColor
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTr("Add Artwork")
                        font.pixelSize: 11
                        color: Theme.tertiaryLabelColor
                    }
                }

                Rectangle {
                    objectName: "playlistArtworkHoverShade"
                    anchors.fill: parent
                    radius: 12
                    color: Qt.rgba(0, 0, 0, 0.3)
                    visible: artworkHover.hovered && !tile.isDraggingOver
                }

                Rectangle {
                    objectName: "playlistArtworkOutline"
                    anchors.fill: parent
                    radius: 12
                    color: tile.isDraggingOver ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.12) : "transparent"
                    border.width: tile.isDraggingOver ? 2 : 1
                    border.color: tile.isDraggingOver ? Theme.accentColor
                                                      : Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.1)
                }

                HoverHandler { id: artworkHover }
                TapHandler { onTapped: sheetModel.chooseArtwork() }

                DropArea {
                    objectName: "playlistArtworkDropArea"
                    anchors.fill: parent
                    onEntered: (drag) => {
                        tile.isDraggingOver = drag.hasUrls || drag.formats.indexOf("image/png") >= 0 || drag.hasImage
                        drag.accepted = tile.isDraggingOver
                    }
                    onExited: tile.isDraggingOver = false
                    onDropped: (drop) => {
                        tile.isDraggingOver = false
                        const image = drop.formats.indexOf("image/png") >= 0 ? drop.getDataAsArrayBuffer("image/png") : null
                        drop.accepted = sheetModel.handleDrop(drop.hasUrls ? drop.urls : [], image)
                    }
                }

                // The remove button, top trailing.
                AbstractButton {
                    objectName: "playlistArtworkRemove"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    padding: 4
                    visible: sheetModel.hasImage
                    contentItem: Icon { name: "xmark.circle.fill"; size: 18; color: Theme.secondaryLabelColor }
                    Accessible.name: qsTr("Remove Artwork")
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    FocusRing { targetRadius: width / 2 }
                    onClicked: sheetModel.removeArtwork()
                }
            }

            TextField {
                id: nameField
                objectName: "playlistNameField"
                Layout.fillWidth: true
                placeholderText: qsTr("Name")
                text: sheetModel.name
                onTextEdited: sheetModel.name = text
                onAccepted: sheetModel.save()
                Keys.onEscapePressed: sheetModel.cancel()
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separatorColor }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            Button {
                objectName: "playlistSheetCancel"
                text: qsTr("Cancel")
                FocusRing { targetRadius: 4 }
                Keys.onReturnPressed: clicked()
                onClicked: sheetModel.cancel()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "playlistSheetSave"
                text: sheetModel.saveTitle
                highlighted: true
                enabled: sheetModel.canSave
                FocusRing { targetRadius: 4 }
                Keys.onReturnPressed: clicked()
                onClicked: sheetModel.save()
            }
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: sheet.opened
        onActivated: sheetModel.cancel()
    }
}
