// The Playlists page: a wrapping grid of playlist cards (Favorites first), the New Playlist button and
// the cards' context menu; the create and edit sheets.
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: page
    objectName: "playlistsPage"

    readonly property PlaylistsViewModel model: viewModel
    PlaylistsViewModel { id: viewModel }
    // The height of the window's title bar over the page.
    readonly property real topInset: SafeArea.top

    // Adaptive columns: as many cells of at least 178 points as fit, sharing the rest of the width.
    readonly property real gridSpacing: 16
    // Room inside the clipped grid for the focus ring of a card at its top or leading edge.
    readonly property real ringRoom: 4
    readonly property real gridWidth: grid.width - ringRoom
    readonly property int columns: Math.max(1, Math.floor((gridWidth + gridSpacing) / (178 + gridSpacing)))
    readonly property real cellWidth: (gridWidth + gridSpacing) / columns

    Text {
        id: title
        objectName: "pageTitle"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 16
        // Below the window's title bar.
        anchors.topMargin: 16 + page.topInset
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

    FontMetrics {
        id: lineMetrics
        font.pixelSize: 12
    }

    GridView {
        id: grid
        objectName: "playlistsGrid"
        anchors.fill: parent
        anchors.topMargin: title.y + title.height + 16 - page.ringRoom
        anchors.leftMargin: 16 - page.ringRoom
        anchors.rightMargin: 16 - page.gridSpacing
        topMargin: page.ringRoom
        leftMargin: page.ringRoom
        bottomMargin: Math.max(80, SafeArea.bottom)
        clip: true
        cellWidth: page.cellWidth
        // The square artwork, the 5-point gap and the two 12-point lines under it.
        cellHeight: page.cellWidth + 5 + 1 + 2 * lineMetrics.height
        model: viewModel.cards
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        // The keyboard: Tab reaches the grid, the arrows move between the cards, Return opens the current
        // one, the menu key (or Shift+F10) opens its menu; the next Tab reaches its Play control.
        activeFocusOnTab: count > 0
        keyNavigationEnabled: true
        currentIndex: 0
        highlightFollowsCurrentItem: true
        highlightMoveDuration: 0
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Playlists")
        function openCurrent() {
            if (currentItem)
                viewModel.open(currentItem.playlistId)
        }
        function openCurrentMenu() {
            if (!currentItem)
                return
            cardMenu.playlistId = currentItem.playlistId
            cardMenu.openWith(viewModel.contextMenu(currentItem.playlistId), currentItem.card)
        }
        Keys.onReturnPressed: openCurrent()
        Keys.onEnterPressed: openCurrent()
        Keys.onMenuPressed: openCurrentMenu()
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
                openCurrentMenu()
                event.accepted = true
            }
        }
        // The focus ring around the current card's artwork while the grid has the keyboard focus.
        highlight: Item {
            z: 10
            Item {
                id: currentArtwork
                width: grid.cellWidth - page.gridSpacing
                height: width
            }
            FocusRing {
                objectName: "playlistCardFocusRing"
                target: currentArtwork
                targetRadius: 10
                // The grid itself, not a card's Play (the grid is a focus scope).
                active: grid.activeFocus && (grid.Window.activeFocusItem === grid || grid.Window.activeFocusItem === grid.currentItem)
            }
        }

        add: Transition { NumberAnimation { properties: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.InOutQuad } }
        remove: Transition { NumberAnimation { properties: "opacity"; to: 0; duration: 200; easing.type: Easing.InOutQuad } }
        displaced: Transition { NumberAnimation { properties: "x,y"; duration: 200; easing.type: Easing.InOutQuad } }
        move: Transition { NumberAnimation { properties: "x,y"; duration: 200; easing.type: Easing.InOutQuad } }

        delegate: Item {
            id: cell
            objectName: "playlistCell"
            required property string playlistId
            required property int index
            readonly property alias card: card
            width: grid.cellWidth
            height: grid.cellHeight

            PlaylistCard {
                id: card
                objectName: "playlistCard"
                width: cell.width - page.gridSpacing
                playlistId: cell.playlistId
                // The keyboard's current card shows its Play control, which the next Tab reaches.
                isKeyboardCurrent: cell.GridView.isCurrentItem && grid.activeFocus
                playTakesTab: cell.GridView.isCurrentItem
                onTapped: {
                    grid.currentIndex = cell.index
                    viewModel.open(cell.playlistId)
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

    // The focused card scrolls clear of the now-playing bar; Page Up, Page Down, Home and End scroll.
    FocusScroller {
        view: grid
        bottomInset: grid.SafeArea.bottom
        scrollsWithArrows: false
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
