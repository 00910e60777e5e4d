// The Playlists page: a wrapping grid of playlist cards (Favorites first), the New Playlist button and
// the cards' context menu; the create and edit sheets.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: page
    objectName: "playlistsPage"

    readonly property PlaylistsViewModel model: viewModel
    PlaylistsViewModel { id: viewModel }

    // Adaptive columns: as many cells of at least 178 points as fit, sharing the rest of the width.
    readonly property real gridSpacing: 16
    readonly property int columns: Math.max(1, Math.floor((grid.width + gridSpacing) / (178 + gridSpacing)))
    readonly property real cellWidth: (grid.width + gridSpacing) / columns

    Text {
        id: title
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.topMargin: 16
        text: qsTr("Playlists")
        font: Theme.largeTitleFont
        color: Theme.labelColor
    }

    ToolbarButton {
        objectName: "newPlaylistButton"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: title.verticalCenter
        contentItem: Icon { name: "plus"; size: 16 }
        ToolTip.visible: hovered
        ToolTip.text: qsTr("New Playlist")
        onClicked: viewModel.showingNewPlaylist = true
    }

    GridView {
        id: grid
        objectName: "playlistsGrid"
        anchors.fill: parent
        anchors.topMargin: title.y + title.height + 16
        anchors.leftMargin: 16
        anchors.rightMargin: 16 - page.gridSpacing
        bottomMargin: 80
        clip: true
        cellWidth: page.cellWidth
        cellHeight: page.cellWidth - page.gridSpacing + 54
        model: viewModel.cards
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        add: Transition { NumberAnimation { properties: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.InOutQuad } }
        remove: Transition { NumberAnimation { properties: "opacity"; to: 0; duration: 200; easing.type: Easing.InOutQuad } }
        displaced: Transition { NumberAnimation { properties: "x,y"; duration: 200; easing.type: Easing.InOutQuad } }
        move: Transition { NumberAnimation { properties: "x,y"; duration: 200; easing.type: Easing.InOutQuad } }

        delegate: Item {
            id: cell
            objectName: "playlistCard"
            required property int index
            required property string playlistId
            required property string name
            required property string countText
            required property string artworkSource
            required property bool isFavoritesPlaylist
            width: grid.cellWidth
            height: grid.cellHeight

            Item {
                id: card
                width: cell.width - page.gridSpacing
                height: cell.height - page.gridSpacing

                CardThumbnailView {
                    id: artwork
                    width: card.width
                    height: card.width
                    cornerRadius: 10
                    shadow: true
                    PlaylistArtworkView {
                        anchors.fill: parent
                        source: cell.artworkSource
                        isFavorites: cell.isFavoritesPlaylist
                    }
                }

                // The card's own play control.
                AbstractButton {
                    objectName: "playlistCardPlay"
                    anchors.right: artwork.right
                    anchors.bottom: artwork.bottom
                    anchors.margins: 10
                    width: 32
                    height: 32
                    visible: cardHover.hovered
                    background: Rectangle { radius: 16; color: Qt.rgba(0, 0, 0, 0.55) }
                    contentItem: Item { Icon { anchors.centerIn: parent; name: "play.fill"; size: 14; color: "white" } }
                    onClicked: viewModel.play(cell.playlistId)
                }

                Column {
                    anchors.top: artwork.bottom
                    anchors.topMargin: 8
                    width: card.width
                    spacing: 2
                    Text {
                        objectName: "playlistCardName"
                        width: parent.width
                        text: cell.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.labelColor
                    }
                    Text {
                        objectName: "playlistCardCount"
                        text: cell.countText
                        font.pixelSize: 11
                        color: Theme.secondaryLabelColor
                    }
                }

                HoverHandler { id: cardHover }
                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    onTapped: viewModel.open(cell.playlistId)
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: {
                        cardMenu.playlistId = cell.playlistId
                        cardMenu.openWith(viewModel.contextMenu(cell.playlistId))
                    }
                }
            }
        }
    }

    PlaylistMenu {
        id: cardMenu
        property string playlistId
        onChosen: (action) => viewModel.perform(action, playlistId)
    }

    // One sheet at a time: create, or edit of the playlist chosen in the menu.
    property PlaylistSheet openSheet: null
    Component {
        id: sheetComponent
        PlaylistSheet {}
    }
    Connections {
        target: viewModel
        function onSheetChanged() {
            const wanted = viewModel.showingNewPlaylist || viewModel.editingPlaylistId.length > 0
            if (!wanted || page.openSheet)
                return
            const sheet = sheetComponent.createObject(page, { playlistId: viewModel.editingPlaylistId })
            sheet.dismissed.connect(function() {
                page.openSheet = null
                viewModel.sheetClosed()
                sheet.destroy()
            })
            page.openSheet = sheet
            sheet.open()
        }
    }
}
