import QtQuick
import QtQuick.Controls
import Lumaveil.UI
import Tovrani.Core

// A complete page for a list of items: large title, adaptive grid (columns of at least 140 points), a sort
// menu, refresh (the standard key) and the empty state once the first load has finished.
NavigationScrollView {
    id: root

    property var items: []
    // [{ title, comparator(a, b) → bool }]
    property var sortOptions: []
    property string selectedSort
    property Component itemView
    property var onRefresh: null // returns a Promise-like or nothing; call refreshFinished() when done
    property bool isLoading: false
    property string emptyStateIcon
    property string emptyStateTitle
    property string emptyStateMessage
    property string emptyStateActionTitle
    property var emptyStateAction: null
    property real bottomPadding: 0
    readonly property alias model: gridModel
    readonly property var filteredItems: {
        const option = sortOptions.find(o => o.title === selectedSort)
        const copy = items.slice()
        if (option)
            copy.sort((a, b) => option.comparator(a, b) ? -1 : (option.comparator(b, a) ? 1 : 0))
        return copy
    }
    signal itemTapped(var item)
    signal columnCountChange(int count)
    signal sortChosen(string title)

    function scrollTo(index) {
        if (index < 0 || index >= filteredItems.length)
            return
        const columns = Math.max(1, Math.floor((grid.width + 10) / 150))
        const rowHeight = grid.cellHeight
        const target = gridArea.y + 20 + Math.floor(index / columns) * rowHeight - (height - rowHeight) / 2
        scrollAnimation.to = Math.max(0, Math.min(target, contentHeight - height))
        scrollAnimation.restart()
    }
    function refreshFinished() { gridModel.refreshFinished() }

    NumberAnimation { id: scrollAnimation; target: root; property: "contentY"; duration: 350; easing.type: Easing.InOutQuad }

    UnifiedGridModel {
        id: gridModel
        hasRefresh: typeof root.onRefresh === "function"
        isLoading: root.isLoading
        itemCount: root.filteredItems.length
        onRefreshRequested: root.onRefresh()
        onColumnCountChanged: (count) => root.columnCountChange(count)
    }
    Component.onCompleted: gridModel.appear()

    Shortcut { sequences: [StandardKey.Refresh]; onActivated: gridModel.refresh() }

    Item {
        width: root.width
        height: 46
        NavigationTitleView { x: 20; width: parent.width - 80; text: root.title }
        ToolButton {
            objectName: "sortMenuButton"
            visible: root.sortOptions.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Icon { name: "arrow.up.arrow.down"; size: 16 }
            onClicked: sortMenu.open()
            ThemedMenu {
                id: sortMenu
                Repeater {
                    model: root.sortOptions
                    ThemedMenuItem {
                        required property var modelData
                        text: String(modelData.title).replace(/&/g, "&&")
                        checkable: true
                        checked: modelData.title === root.selectedSort
                        onTriggered: root.sortChosen(modelData.title)
                    }
                }
            }
        }
    }

    Item {
        id: gridArea
        width: root.width
        height: gridModel.showsEmptyState ? empty.implicitHeight + 40 : grid.contentHeight + 32

        EmptyStateView {
            id: empty
            objectName: "unifiedGridEmptyState"
            visible: gridModel.showsEmptyState
            y: 40
            width: parent.width
            icon: root.emptyStateIcon
            title: root.emptyStateTitle
            message: root.emptyStateMessage
            actionTitle: root.emptyStateActionTitle
            action: root.emptyStateAction
        }

        GridView {
            id: grid
            objectName: "unifiedGrid"
            visible: !gridModel.showsEmptyState
            x: 20
            y: 20
            width: parent.width - 40
            height: contentHeight
            interactive: false
            readonly property int columns: Math.max(1, Math.floor((width + 10) / 150))
            cellWidth: width / columns
            cellHeight: cellWidth
            model: root.filteredItems
            onWidthChanged: gridModel.measureWidth(width)
            Component.onCompleted: gridModel.measureWidth(width)
            delegate: Loader {
                required property var modelData
                required property int index
                readonly property var modelItem: modelData
                width: grid.cellWidth - 10
                height: grid.cellHeight - 10
                sourceComponent: root.itemView
                TapHandler { onSingleTapped: root.itemTapped(parent.modelItem) }
            }
        }
    }
    Item { width: 1; height: root.bottomPadding }
}
