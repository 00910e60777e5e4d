import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Lumaveil.UI
import Tovrani.Core

// A complete scrolling page for a list of items: the large title, an adaptive grid (columns of at least
// 140 points, 10-point gaps, 20-point insets), the sort menu, refresh (the standard key), the empty state
// once the first load has finished, the column count told to the owner and a centred, animated scroll to
// an item by its id. The grid is lazy: only the cells near the viewport exist.
//
// The items are either `items`, a list sorted here by the selected option's comparator, or `model`, an
// item model the owner keeps in display order (`indexOfId` then finds a row by id). `itemView` is the
// cell delegate itself: it fills `cellWidth` × `cellHeight` and draws inset by `inset` on every side;
// for `items` it reads its item as `modelData`. The grid is one Tab stop; `currentIndex` marks the cell
// that carries the focus ring while the grid has the keyboard focus. The grid spans the window's title bar:
// its header starts `topInset` below the page's top (the bar's height) and the cells scroll on under it.
Item {
    id: root

    property string title
    property var items: []
    property var model: null
    // [{ title, comparator(a, b) → bool }]
    property var sortOptions: []
    property string selectedSort
    property Component itemView
    // Called for the initial load and every refresh; call refreshFinished() once it is done.
    property var onRefresh: null
    property bool isLoading: false
    property string emptyStateIcon
    property string emptyStateTitle
    property string emptyStateMessage
    property string emptyStateActionTitle
    property var emptyStateAction: null
    property real bottomPadding: 0
    property real topInset: SafeArea.top
    // An item id to scroll to; set it to scroll, and the grid writes "" back once it has.
    property string scrollTarget
    // The row of the item with this id (-1 when none).
    property var indexOfId: function(id) {
        return root.filteredItems.findIndex(item => item !== null && typeof item === "object" && String(item.id) === id)
    }
    // The height of a cell's content below its 1.6 : 1 artwork.
    property real captionHeight: 0
    property alias currentIndex: grid.currentIndex
    // The built-in arrows and Enter (off for an owner that moves the selection itself).
    property bool keyNavigation: true

    readonly property alias grid: grid
    readonly property alias gridModel: gridModel
    property alias gridObjectName: grid.objectName
    property string sortButtonName: "sortMenuButton"
    // Set before a click hands the grid the focus: the ring shows only for focus from the keyboard.
    property bool pointerFocus: false
    readonly property alias navigationTitle: scrollState.navigationTitle
    readonly property real spacing: 10
    readonly property real sectionInset: 20
    readonly property real inset: spacing / 2
    // The grid's own width (without the insets) and the cells' geometry.
    readonly property real gridWidth: Math.max(0, width - 2 * sectionInset)
    readonly property int columns: gridModel.columnsFor(gridWidth)
    readonly property real cellWidth: (gridWidth + spacing) / columns
    readonly property real cellHeight: (cellWidth - spacing) / 1.6 + captionHeight + spacing
    readonly property var filteredItems: {
        const option = sortOptions.find(o => o.title === selectedSort)
        const copy = (items || []).slice()
        if (option && option.comparator)
            copy.sort((a, b) => option.comparator(a, b) ? -1 : (option.comparator(b, a) ? 1 : 0))
        return copy
    }
    readonly property int count: grid.count

    signal itemTapped(var item, int modifiers)
    signal columnCountChange(int count)
    signal sortChosen(string title)
    signal contextMenuRequested(int index)

    function refreshFinished() { gridModel.refreshFinished() }
    function refresh() { gridModel.refresh() }
    // The content offset that centres row `index` in the viewport below the top inset, clamped to the content.
    function centredContentY(index) {
        const row = Math.floor(index / columns)
        const target = row * cellHeight + cellHeight / 2 - (topInset + (grid.height - topInset) / 2)
        const top = grid.originY
        const bottom = grid.originY + grid.contentHeight - grid.height
        return Math.max(top, Math.min(target, Math.max(top, bottom)))
    }
    function scrollTo(id) {
        const index = id.length > 0 ? root.indexOfId(id) : -1
        if (index >= 0 && index < grid.count) {
            scrollAnimation.stop()
            scrollAnimation.to = centredContentY(index)
            scrollAnimation.start()
        }
    }
    onScrollTargetChanged: {
        if (scrollTarget.length === 0)
            return
        scrollTo(scrollTarget)
        scrollTarget = ""
    }

    UnifiedGridModel {
        id: gridModel
        hasRefresh: typeof root.onRefresh === "function"
        isLoading: root.isLoading
        itemCount: grid.count
        onRefreshRequested: root.onRefresh()
        onColumnCountChanged: (count) => root.columnCountChange(count)
    }
    onGridWidthChanged: gridModel.measureWidth(gridWidth)
    Component.onCompleted: {
        gridModel.measureWidth(gridWidth)
        gridModel.appear()
    }

    NavigationScrollState {
        id: scrollState
        title: root.title
        titleThreshold: 46
    }

    Shortcut {
        sequences: [StandardKey.Refresh]
        enabled: root.visible && gridModel.hasRefresh
        onActivated: gridModel.refresh()
    }

    GridView {
        id: grid
        objectName: "unifiedGrid"
        anchors.fill: parent
        anchors.leftMargin: root.sectionInset - root.inset
        anchors.rightMargin: root.sectionInset - root.inset
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Card hover effects pause while it scrolls.
        CardScroll.hoverPause: true
        cellWidth: root.cellWidth
        cellHeight: root.cellHeight
        cacheBuffer: 0
        reuseItems: true
        currentIndex: -1
        highlightFollowsCurrentItem: true
        highlightMoveDuration: 0
        keyNavigationEnabled: root.keyNavigation
        activeFocusOnTab: count > 0
        Accessible.role: Accessible.List
        Accessible.name: root.title
        model: root.model !== null && root.model !== undefined ? root.model : root.filteredItems
        delegate: root.itemView
        // The scroll bar runs along the page's edge, not the inset grid's.
        ScrollBar.vertical: ScrollBar {
            parent: root
            x: root.width - width
            y: grid.y + root.topInset
            height: grid.height - root.topInset
            policy: ScrollBar.AsNeeded
        }

        // Content that shrinks under the view (fewer items, another section) takes the view back within it.
        function clampToContent() {
            if (moving || scrollAnimation.running)
                return
            const bottom = Math.max(originY, originY + contentHeight - height)
            if (contentY > bottom)
                contentY = bottom
            else if (contentY < originY)
                contentY = originY
        }
        onContentHeightChanged: clampToContent()
        onCountChanged: {
            if (count === 0) {
                scrollAnimation.stop()
                positionViewAtBeginning()
            }
            clampToContent()
        }
        // A header that grows or shrinks (the top inset, the empty state) keeps a grid resting at its top there.
        property real restingOriginY: 0
        onOriginYChanged: {
            const wasAtTop = Math.abs(contentY - restingOriginY) <= 0.5
            restingOriginY = originY
            if (wasAtTop && !moving && !scrollAnimation.running)
                contentY = originY
            clampToContent()
        }
        Component.onCompleted: restingOriginY = originY
        onHeightChanged: clampToContent()

        onContentYChanged: {
            const correction = scrollState.observeOffset(contentY - originY)
            if (correction !== undefined)
                contentY = correction + originY
        }

        Keys.onReturnPressed: (event) => root.activateCurrent(event)
        Keys.onEnterPressed: (event) => root.activateCurrent(event)
        Keys.onMenuPressed: if (currentIndex >= 0) root.contextMenuRequested(currentIndex)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier) && currentIndex >= 0) {
                root.contextMenuRequested(currentIndex)
                event.accepted = true
            }
        }

        // The focus ring on the current cell while the grid has the keyboard focus; a click's focus keeps
        // none until the focus leaves the grid. An inactive window has only lent it out.
        readonly property bool windowActive: Window.active
        function focusLeft() { if (!activeFocus && Window.active) root.pointerFocus = false }
        onActiveFocusChanged: focusLeft()
        onWindowActiveChanged: focusLeft()
        highlight: Item {
            z: 10
            Item {
                id: artwork
                x: root.inset
                y: root.inset
                width: grid.cellWidth - 2 * root.inset
                height: width / 1.6
            }
            FocusRing {
                objectName: "unifiedGridFocusRing"
                target: artwork
                targetRadius: 6
                // The grid itself, not a control in its header (the grid is a focus scope).
                active: grid.activeFocus && (grid.Window.activeFocusItem === grid || grid.Window.activeFocusItem === grid.currentItem)
                        && !root.pointerFocus && grid.currentIndex >= 0
            }
        }

        header: Column {
            width: grid.width
            Item {
                objectName: "unifiedGridTopInset"
                width: 1
                height: root.topInset
            }
            Item {
                width: parent.width
                height: 46
                NavigationTitleView {
                    objectName: "pageTitle"
                    x: root.inset
                    width: parent.width - 2 * root.inset - (sortButton.visible ? sortButton.width + 8 : 0)
                    text: root.title
                }
                ToolButton {
                    id: sortButton
                    objectName: root.sortButtonName
                    visible: root.sortOptions.length > 0
                    anchors.right: parent.right
                    anchors.rightMargin: root.inset
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.StrongFocus
                    contentItem: Icon { name: "arrow.up.arrow.down"; size: 16 }
                    Accessible.name: "Sort"
                    onClicked: sortMenu.popup(sortButton, 0, sortButton.height)
                    // Leaving, it gives up the grid's focus scope, so Tab into the grid lands on the grid.
                    onActiveFocusChanged: if (!activeFocus) focus = false
                    FocusRing { targetRadius: 6 }
                    ThemedMenu {
                        id: sortMenu
                        objectName: "sortMenu"
                        Repeater {
                            model: root.sortOptions
                            ThemedMenuItem {
                                required property var modelData
                                objectName: "sortOption_" + modelData.title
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
                visible: gridModel.showsEmptyState
                width: parent.width
                height: visible ? emptyState.implicitHeight + 40 : 0
                EmptyStateView {
                    id: emptyState
                    objectName: "unifiedGridEmptyState"
                    y: 40
                    width: parent.width
                    icon: root.emptyStateIcon
                    title: root.emptyStateTitle
                    message: root.emptyStateMessage
                    actionTitle: root.emptyStateActionTitle
                    action: root.emptyStateAction
                }
            }
            // The grid's top padding, less the cells' own inset.
            Item { width: 1; height: gridModel.showsEmptyState ? 0 : 20 - root.inset }
        }
        footer: Item {
            width: grid.width
            height: (gridModel.showsEmptyState ? 0 : 12 - root.inset) + root.bottomPadding
        }
    }

    function activateCurrent(event) {
        if (!keyNavigation || grid.currentIndex < 0 || grid.currentIndex >= grid.count) {
            event.accepted = false
            return
        }
        const item = root.model !== null && root.model !== undefined ? grid.currentIndex : root.filteredItems[grid.currentIndex]
        root.itemTapped(item, 0)
    }

    // The focused tile scrolls clear of the title bar and the bars at the bottom; Page Up, Page Down,
    // Home and End scroll the grid (the arrows move its current tile).
    FocusScroller {
        view: grid
        topInset: root.topInset
        bottomInset: grid.SafeArea.bottom
        scrollsWithArrows: false
    }

    NumberAnimation {
        id: scrollAnimation
        target: grid
        property: "contentY"
        duration: 350
        easing.type: Easing.InOutQuad
    }
}
