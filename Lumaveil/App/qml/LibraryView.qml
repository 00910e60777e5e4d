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

    LibraryPageModel { id: pageModel }
    Component.onCompleted: pageModel.appear()
    Component.onDestruction: pageModel.disappear()

    Item {
        id: mainArea
        objectName: "libraryMainArea"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: inspectorColumn.left }

        // The section picker, centred over the grid.
        SegmentedControl {
            id: picker
            objectName: "librarySectionPicker"
            anchors { top: parent.top; topMargin: 10; horizontalCenter: parent.horizontalCenter }
            model: pageModel.sectionLabels
            currentIndex: pageModel.section
            segmentNamePrefix: "librarySection_"
            onActivated: index => pageModel.section = index
        }

        Item {
            id: titleRow
            anchors { top: picker.bottom; left: parent.left; right: parent.right; leftMargin: 20; rightMargin: 20 }
            height: 46
            Text {
                objectName: "pageTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: pageModel.title
                textFormat: Text.PlainText
                font: Theme.largeTitleFont
                color: Theme.labelColor
            }
            ToolButton {
                objectName: "librarySortButton"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                focusPolicy: Qt.NoFocus
                contentItem: Icon { name: "arrow.up.arrow.down"; size: 16 }
                onClicked: sortMenu.popup()
                ThemedMenu {
                    id: sortMenu
                    Repeater {
                        model: pageModel.sortTitles
                        ThemedMenuItem {
                            required property string modelData
                            text: modelData
                            checkable: true
                            checked: modelData === pageModel.selectedSort
                            onTriggered: pageModel.selectedSort = modelData
                        }
                    }
                }
            }
        }

        GridView {
            id: grid
            objectName: "libraryGrid"
            anchors { top: titleRow.bottom; bottom: parent.bottom; left: parent.left; right: parent.right; leftMargin: 20; rightMargin: 20 }
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            model: pageModel.grid
            // Tiles at least 140 points wide with 20-point gaps.
            readonly property int columns: Math.max(1, Math.floor((width + 20) / 160))
            onColumnsChanged: pageModel.columnCount = columns
            Component.onCompleted: pageModel.columnCount = columns
            cellWidth: width / columns
            cellHeight: (cellWidth - 20) / 1.6 + 24 + 20
            cacheBuffer: 0
            reuseItems: true
            visible: count > 0

            // The tile is the delegate itself (no wrapper per cell): it fills its cell and draws inset by
            // half the gap.
            delegate: LibraryItemTile {
                width: grid.cellWidth
                height: grid.cellHeight
                inset: 10
                page: pageModel
                onClicked: (modifiers) => pageModel.tapItem(itemId, modifiers)
                onContextMenuRequested: contextMenu.openFor(itemId)
            }
        }

        EmptyStateView {
            objectName: "libraryEmptyState"
            anchors { top: titleRow.bottom; left: parent.left; right: parent.right; topMargin: 40 }
            visible: grid.count === 0 && !pageModel.isLoading
            icon: pageModel.emptyStateIcon
            title: pageModel.emptyStateTitle
            message: pageModel.emptyStateMessage
            actionTitle: "Browse Lumaveils"
            action: function() { pageModel.navigateToBrowse() }
        }

        BusyIndicator {
            anchors.centerIn: parent
            running: pageModel.isLoading && grid.count === 0
            visible: running
        }

        Connections {
            target: pageModel
            function onScrollTargetChanged() {
                if (pageModel.scrollTargetIndex >= 0)
                    grid.positionViewAtIndex(pageModel.scrollTargetIndex, GridView.Contain)
            }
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
