import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

// The Library page: the section picker, the sortable grid of the stored lumaveils or the favourites, the
// 270-point inspector on the right and the quick look card over the grid. The logic is LibraryPageModel's.
Item {
    id: root
    objectName: "libraryPage"

    readonly property alias model: pageModel
    readonly property var spring: Theme.spring(0.4, 0.85)
    readonly property real inspectorWidth: 270
    // The height of the window's title bar over the page.
    readonly property real topInset: SafeArea.top

    readonly property string navigationTitle: grid.navigationTitle
    LibraryPageModel { id: pageModel; keyScope: root }
    Component.onCompleted: pageModel.appear()
    Component.onDestruction: pageModel.disappear()

    Item {
        id: mainArea
        objectName: "libraryMainArea"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: inspectorColumn.left }

        // The section picker, centred over the grid below the window's title bar.
        SegmentedControl {
            id: picker
            objectName: "librarySectionPicker"
            anchors { top: parent.top; topMargin: 10 + root.topInset; horizontalCenter: parent.horizontalCenter }
            model: pageModel.sectionLabels
            currentIndex: pageModel.section
            segmentNamePrefix: "librarySection_"
            onActivated: index => pageModel.section = index
        }

        // The grid page: title, sort menu, the tiles, the empty state and refresh (F5).
        UnifiedGridView {
            id: grid
            objectName: "libraryGridPage"
            gridObjectName: "libraryGrid"
            sortButtonName: "librarySortButton"
            anchors { top: picker.bottom; topMargin: 4; bottom: parent.bottom; left: parent.left; right: parent.right }
            // Below the picker, which is below the title bar.
            topInset: 0
            title: pageModel.title
            model: pageModel.grid
            indexOfId: function(id) { return pageModel.grid.indexOf(id) }
            sortOptions: pageModel.sortTitles.map(title => ({ title: title }))
            selectedSort: pageModel.selectedSort
            onSortChosen: (title) => pageModel.selectedSort = title
            isLoading: pageModel.isLoading
            onRefresh: function() { pageModel.refresh() }
            emptyStateIcon: pageModel.emptyStateIcon
            emptyStateTitle: pageModel.emptyStateTitle
            emptyStateMessage: pageModel.emptyStateMessage
            emptyStateActionTitle: "Browse Lumaveils"
            emptyStateAction: function() { pageModel.navigateToBrowse() }
            onColumnCountChange: (count) => pageModel.columnCount = count
            // The arrows, Space and Escape are the page's key monitor's.
            keyNavigation: false
            currentIndex: pageModel.currentIndex
            captionHeight: 24
            // The last row scrolls clear of the now-playing bar.
            bottomPadding: SafeArea.bottom
            onContextMenuRequested: (index) => {
                const tile = grid.grid.itemAtIndex(index)
                if (tile)
                    contextMenu.openFor(tile.itemId, tile)
            }

            // The tile is the delegate itself (no wrapper per cell): it fills its cell and draws inset by
            // half the gap.
            itemView: LibraryItemTile {
                width: grid.cellWidth
                height: grid.cellHeight
                inset: grid.inset
                page: pageModel
                onClicked: (modifiers) => {
                    // A click hands the grid the keyboard, so the arrows go on from the clicked tile.
                    grid.pointerFocus = true
                    grid.grid.forceActiveFocus(Qt.MouseFocusReason)
                    pageModel.tapItem(itemId, modifiers)
                }
                onContextMenuRequested: contextMenu.openFor(itemId)
            }
        }
        Connections {
            target: pageModel
            function onRefreshFinished() { grid.refreshFinished() }
            function onScrollRequested(id) { grid.scrollTarget = id }
        }

        BusyIndicator {
            anchors.centerIn: parent
            running: pageModel.isLoading && grid.count === 0
            visible: running
        }

        LibraryContextMenu {
            id: contextMenu
            page: pageModel
        }

        // Quick look: the dimmed page and the card above it.
        Rectangle {
            objectName: "libraryQuickLookScrim"
            anchors.fill: parent
            color: "black"
            opacity: pageModel.isQuickLookOpen ? 0.55 : 0
            visible: opacity > 0
            Behavior on opacity { SpringAnimation { spring: root.spring.spring; damping: root.spring.damping; epsilon: 0.01 } }
            MouseArea {
                anchors.fill: parent
                enabled: pageModel.isQuickLookOpen
                onClicked: pageModel.closeQuickLook()
            }
        }
        Loader {
            id: quickLookLoader
            anchors.fill: parent
            active: pageModel.isQuickLookOpen || opacity > 0.01
            opacity: pageModel.isQuickLookOpen ? 1 : 0
            scale: pageModel.isQuickLookOpen ? 1 : 0.9
            Behavior on opacity { SpringAnimation { spring: root.spring.spring; damping: root.spring.damping; epsilon: 0.01 } }
            Behavior on scale { SpringAnimation { spring: root.spring.spring; damping: root.spring.damping; epsilon: 0.005 } }
            sourceComponent: LibraryQuickLookOverlay {
                model: pageModel.quickLook
                onDismiss: pageModel.closeQuickLook()
            }
        }
    }

    Item {
        id: inspectorColumn
        objectName: "libraryInspectorColumn"
        width: root.inspectorWidth
        anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
        Accessible.name: "Inspector"

        Loader {
            anchors.fill: parent
            active: pageModel.hasInspectorItem
            sourceComponent: LibraryInspectorView {
                model: pageModel.inspector
            }
        }
        Column {
            objectName: "libraryNoSelection"
            visible: !pageModel.hasInspectorItem
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "photo.on.rectangle"
                size: 36
                color: Theme.secondaryLabelColor
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No Selection"
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.secondaryLabelColor
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Select a lumaveil to see its details."
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryLabelColor
            }
        }
        Rectangle {
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
            width: 1
            color: Theme.separatorColor
        }
    }
}
