// The page of one playlist: a header with artwork, name, count and Play over a blurred backdrop, the
// item rows (select, arrow keys, item menu, drag to reorder), the empty state, and the toolbar actions.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: page
    objectName: "playlistDetailPage"

    property var destination: null
    property string playlistId
    readonly property PlaylistDetailViewModel model: viewModel
    // The window's title: the playlist's name ("Playlist" while it is not found).
    readonly property string navigationTitle: viewModel.title

    PlaylistDetailViewModel {
        id: viewModel
        Component.onCompleted: {
            if (page.destination)
                destination = page.destination
            else if (page.playlistId.length > 0)
                playlistId = page.playlistId
        }
        onScrollToRow: (row) => list.positionViewAtIndex(row, ListView.Center)
    }

    Component.onCompleted: if (visible) viewModel.pageShown(page)
    onVisibleChanged: visible ? viewModel.pageShown(page) : viewModel.pageHidden()
    Component.onDestruction: viewModel.pageHidden()

    Text {
        objectName: "playlistNotFound"
        anchors.centerIn: parent
        visible: !viewModel.found
        text: qsTr("Playlist not found")
        font: Theme.bodyFont
        color: Theme.secondaryLabelColor
    }

    // The header backdrop: the header image blurred once, under the window colour at 0.8.
    Item {
        objectName: "playlistHeaderBackground"
        anchors.fill: parent
        visible: viewModel.found
        BlurredArtwork {
            id: backdrop
            anchors.fill: parent
            source: viewModel.headerURL
            blurRadius: 80
            saturation: 1
            opacity: ready ? 1 : 0
            Behavior on opacity { enabled: viewModel.headerAnimates; NumberAnimation { duration: 400; easing.type: Easing.InOutQuad } }
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.windowBackgroundColor
            opacity: 0.8
        }
    }

    ListView {
        id: list
        objectName: "playlistItems"
        anchors.fill: parent
        visible: viewModel.found
        clip: true
        model: viewModel.rows
        boundsBehavior: Flickable.StopAtBounds
        // The list scrolls under the window's title bar; its header rests below it.
        topMargin: SafeArea.top
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded; topPadding: list.topMargin }
        keyNavigationEnabled: false

        // A list resting at its top stays there when the bar's height or the header's changes (a
        // Flickable keeps its offset: the header would rest partly under the bar).
        property real restingOffset: originY - topMargin
        function followRest() {
            const wasResting = contentY <= restingOffset + 0.5
            restingOffset = originY - topMargin
            if (wasResting && !moving)
                contentY = restingOffset
        }
        onTopMarginChanged: followRest()

        // The keyboard: the current row (the selected one, else the first) is the Tab stop after Play;
        // the arrows move the selection and the focus with it, Return plays from the row, Alt+Up and
        // Alt+Down move it, Delete removes it and the menu key (or Shift+F10) opens its menu; the next Tab
        // reaches its remove button.
        function rowsHaveFocus() {
            const focus = Window.activeFocusItem
            return focus === list || (focus !== null && (focus.objectName === "playlistItemCell" || focus.objectName === "playlistItemRowRemove"))
        }
        function followSelection() {
            const hadFocus = rowsHaveFocus()
            currentIndex = count === 0 ? -1 : Math.min(Math.max(0, viewModel.selectedRow), count - 1)
            if (hadFocus && currentItem && !currentItem.activeFocus)
                currentItem.forceActiveFocus(Qt.TabFocusReason)
        }
        onCountChanged: followSelection()
        Connections {
            target: viewModel
            function onRowStateChanged() { list.followSelection() }
        }
        // A focused row that went fell back to the list: on to the row that took its place.
        Connections {
            target: list.Window.window
            function onActiveFocusItemChanged() {
                if (list.Window.activeFocusItem === list && list.currentItem)
                    list.currentItem.forceActiveFocus(Qt.TabFocusReason)
            }
        }

        header: Item {
            width: list.width
            height: headerRow.height + 24 + 16
            onHeightChanged: Qt.callLater(list.followRest)
            Row {
                id: headerRow
                x: 50
                y: 24
                width: parent.width - 100
                spacing: 16

                CardThumbnailView {
                    objectName: "playlistHeaderTile"
                    width: 200
                    height: 200
                    cornerRadius: 10
                    shadow: true
                    // The shown header image; the rounded placeholder only while there is none.
                    Rectangle {
                        objectName: "playlistHeaderPlaceholder"
                        anchors.fill: parent
                        radius: 10
                        color: Theme.quaternaryLabelColor
                        visible: !viewModel.isFavoritesPlaylist && viewModel.headerSource.length === 0
                    }
                    Image {
                        objectName: "playlistHeaderImage"
                        anchors.fill: parent
                        visible: !viewModel.isFavoritesPlaylist
                        source: viewModel.isFavoritesPlaylist ? "" : viewModel.headerSource
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize: Qt.size(400, 400)
                    }
                    FavoritesArtworkContent {
                        anchors.fill: parent
                        visible: viewModel.isFavoritesPlaylist
                    }
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 200 - 140 - 32
                    spacing: 4
                    Text {
                        objectName: "playlistHeaderName"
                        width: parent.width
                        text: viewModel.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        color: Theme.labelColor
                    }
                    Text {
                        objectName: "playlistHeaderCount"
                        text: viewModel.countText
                        font.pixelSize: 12
                        color: Theme.secondaryLabelColor
                    }
                }

                AbstractButton {
                    id: playButton
                    objectName: "playlistPlayButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 140
                    height: 36
                    background: Rectangle {
                        radius: 18
                        color: (Theme.isDark, Theme.materialColor(3))
                        border.width: 1
                        border.color: Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.15)
                        Rectangle { anchors.fill: parent; radius: 18; color: Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.05) }
                    }
                    contentItem: Row {
                        spacing: 6
                        Item { width: (playButton.width - playIcon.width - playText.width - 6) / 2; height: 1 }
                        Icon { id: playIcon; name: "play.fill"; size: 14; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            id: playText
                            objectName: "playlistPlayText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Play")
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: Theme.labelColor
                        }
                    }
                    onClicked: viewModel.playIsMenu ? displayMenu.popup(playButton, 0, playButton.height) : viewModel.play()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    FocusRing { objectName: "playlistPlayFocusRing"; targetRadius: 18 }
                }
            }
        }

        // Removed rows fade out and the rest close up.
        remove: Transition { NumberAnimation { property: "opacity"; to: 0; duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve } }
        displaced: Transition { NumberAnimation { properties: "x,y"; duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve } }

        delegate: Item {
            id: cell
            objectName: "playlistItemCell"
            required property int index
            required property string lumaveilId
            required property string title
            required property var duration
            required property url thumbnailUrl
            required property bool isSelected
            required property bool isDropTarget
            required property bool canRemove
            width: list.width
            height: row.height + 1
            activeFocusOnTab: ListView.isCurrentItem || activeFocus
            Accessible.role: Accessible.ListItem
            Accessible.name: cell.title

            function openMenu(anchor) {
                itemMenu.row = cell.index
                itemMenu.openWith(viewModel.itemMenu(cell.index), anchor)
            }
            Keys.onReturnPressed: viewModel.playFrom(cell.index)
            Keys.onEnterPressed: viewModel.playFrom(cell.index)
            Keys.onDeletePressed: if (cell.canRemove) viewModel.removeItemAndSelectNext(cell.index)
            Keys.onMenuPressed: cell.openMenu(row)
            Keys.onPressed: (event) => {
                const modifiers = event.modifiers & ~Qt.KeypadModifier
                if ((event.key === Qt.Key_Up || event.key === Qt.Key_Down) && (modifiers === Qt.AltModifier || modifiers === Qt.ControlModifier)) {
                    viewModel.moveItem(cell.index, event.key === Qt.Key_Up ? -1 : 1)
                    event.accepted = true
                } else if (event.key === Qt.Key_F10 && modifiers === Qt.ShiftModifier) {
                    cell.openMenu(row)
                    event.accepted = true
                }
            }

            PlaylistItemRow {
                id: row
                width: cell.width
                title: cell.title
                thumbnailUrl: cell.thumbnailUrl
                duration: cell.duration
                isSelected: cell.isSelected
                isDropTarget: cell.isDropTarget
                removable: cell.canRemove
                isKeyboardCurrent: cell.activeFocus || removeHasFocus
                onTapped: viewModel.select(cell.index)
                onDoubleTapped: viewModel.playFrom(cell.index)
                // By keys the focus goes on to the row that takes its place.
                onRemoveRequested: isKeyboardCurrent ? viewModel.removeItemAndSelectNext(cell.index) : viewModel.removeItem(cell.index)

                Drag.active: dragHandler.active
                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.MoveAction
                Drag.mimeData: { "text/plain": cell.lumaveilId }
                Drag.onDragFinished: viewModel.endDrag()
                Drag.onDragStarted: viewModel.beginDrag(cell.index)
            }

            // Takes the pointer only once a drag starts; clicks stay the row's.
            DragHandler { id: dragHandler; target: null }

            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.leftMargin: 50
                anchors.right: parent.right
                height: 1
                color: Theme.separatorColor
            }

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: cell.openMenu(null)
            }
            DropArea {
                objectName: "playlistItemDropArea"
                anchors.fill: parent
                keys: ["text/plain"]
                onEntered: viewModel.setDropTarget(cell.index, true)
                onExited: viewModel.setDropTarget(cell.index, false)
                onDropped: (drop) => {
                    const moved = viewModel.drop(cell.index, drop.text)
                    drop.accepted = moved
                    if (moved)
                        drop.acceptProposedAction()
                }
            }
        }

        footer: Item {
            width: list.width
            height: emptyState.visible ? Math.max(320, list.height - 260) : 64
            Column {
                id: emptyState
                objectName: "playlistEmptyState"
                visible: !viewModel.hasItems
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -27
                spacing: 16
                Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "music.note.list"; size: 48; color: Theme.secondaryLabelColor }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Playlist is Empty")
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    color: Theme.labelColor
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(300, implicitWidth)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: qsTr("Add lumaveils from your library using the right-click menu.")
                    font.pixelSize: 12
                    color: Theme.secondaryLabelColor
                }
            }
        }
    }

    // The focused row and Play scroll clear of the window's bars; Page Up, Page Down, Home and End scroll.
    FocusScroller {
        view: list
        topInset: list.SafeArea.top
        bottomInset: list.SafeArea.bottom
        scrollsWithArrows: false
    }

    // Toolbar actions of a user playlist. A window with a title bar makes them among its page items; in a
    // window without one they sit at the page's top right.
    readonly property Component toolbarTrailingContent: viewModel.found && !viewModel.isFavoritesPlaylist ? toolbarActions : null
    Component {
        id: toolbarActions
        Row {
            objectName: "playlistToolbar"
            spacing: 4
            ToolbarButton {
                objectName: "editPlaylistButton"
                contentItem: Icon { name: "square.and.pencil"; size: 16 }
                Accessible.name: qsTr("Edit Playlist")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: viewModel.perform("edit")
            }
            ToolbarButton {
                id: moreButton
                objectName: "playlistMoreButton"
                contentItem: Icon { name: "ellipsis"; size: 16 }
                Accessible.name: qsTr("More")
                // By keys the menu opens under the button, by the pointer where it is. A click leaves the
                // focus where it was: a focused button is taken as pressed by its keys, however the focus
                // came (Tab, or back from a closed menu).
                onClicked: moreButton.activeFocus ? toolbarMenu.openBelow(viewModel.toolbarMenu(), moreButton)
                                                  : toolbarMenu.openWith(viewModel.toolbarMenu(), null)
            }
        }
    }
    Loader {
        objectName: "playlistHeaderToolbar"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        active: SafeArea.top === 0 && page.toolbarTrailingContent !== null
        visible: active
        sourceComponent: page.toolbarTrailingContent
    }

    PlaylistMenu {
        id: toolbarMenu
        onChosen: (action) => viewModel.perform(action)
    }

    PlaylistMenu {
        id: itemMenu
        property int row: -1
        onChosen: (action, playlistId) => viewModel.performItem(row, action, playlistId)
    }

    ThemedMenu {
        id: displayMenu
        objectName: "playlistDisplayMenu"
        Repeater {
            model: viewModel.displays
            ThemedMenuItem {
                required property var modelData
                objectName: "playlistDisplay_" + modelData.id
                text: modelData.name.replace(/&/g, "&&")
                onTriggered: viewModel.playOn(modelData.id)
            }
        }
    }

    // The edit sheet.
    property PlaylistSheet openSheet: null
    Component {
        id: sheetComponent
        PlaylistSheet {}
    }
    Connections {
        target: viewModel
        function onChanged() {
            if (viewModel.editingPlaylistId.length === 0 || page.openSheet)
                return
            const sheet = sheetComponent.createObject(page, { playlistId: viewModel.editingPlaylistId })
            sheet.dismissed.connect(function() {
                page.openSheet = null
                viewModel.editSheetClosed()
                sheet.destroy()
            })
            page.openSheet = sheet
            sheet.open()
        }
    }
}
