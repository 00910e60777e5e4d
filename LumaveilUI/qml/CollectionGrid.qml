import QtQuick
import QtQuick.Controls
import Lumaveil.UI
import Tovrani.Core

// The scrolling tile collection: an optional header, chunked grid or masonry tiles (only those near the
// viewport are live) and, while a further page loads, a "Loading more..." row. A tile delegate reads its
// item as parent.modelItem and its position in the list as parent.modelIndex.
Flickable {
    id: root

    property var items: []
    property real minItemWidth: 180
    property real spacing: 10
    property int chunkSize: 20
    // 0 masonry, 1 grid (CollectionGridLayout)
    property int layout: 1
    property Component itemDelegate
    property Component headerContent
    property bool showLoadingIndicator: true
    property real horizontalContentPadding: 0
    property real bottomContentPadding: 0
    // How much of the view's bottom something covers (the window's bars there): the keyboard's tile is
    // kept above it.
    property real bottomInset: SafeArea.bottom
    property alias dataSource: gridLoader.dataSource
    readonly property alias loader: gridLoader
    readonly property alias collection: tiles
    readonly property real tilesTop: header.height
    signal scrollOffsetChange(real offset)

    clip: true
    // Card hover effects pause while it scrolls.
    CardScroll.hoverPause: true
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: width
    contentHeight: tilesTop + tiles.contentHeight + bottomContentPadding
                   + (gridLoader.canLoadMore ? gridLoader.loadMoreViewHeight : 0)
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    // Geometry counts only once the grid is complete: half-set sizes during creation would look like
    // the end of the list.
    property bool ready: false
    function checkScroll() {
        if (!ready || !gridLoader.canLoadMore || tiles.count === 0 || width <= 0 || height <= 0)
            return
        gridLoader.scrollCheck(tilesTop + tiles.contentHeight - (contentY + height), tiles.count)
    }

    onContentYChanged: { scrollOffsetChange(contentY); checkScroll() }
    onHeightChanged: checkScroll()
    Component.onCompleted: {
        ready = true
        gridLoader.appear(items.length)
        checkScroll()
    }

    CollectionGridLoader { id: gridLoader }

    // The keyboard: Tab reaches the grid, the arrows move between its tiles (Up and Down to the tile
    // nearest above or below), Enter or Space activates one; the grid scrolls to keep it in view.
    signal itemActivated(var item, int index)
    // Off for a grid whose tiles do nothing when chosen.
    property bool keyboardNavigable: true
    property int keyboardIndex: 0
    activeFocusOnTab: keyboardNavigable && items.length > 0
    Accessible.role: Accessible.List
    function tileAt(index) {
        for (let i = 0; i < tileRepeater.count; ++i) {
            const tile = tileRepeater.itemAt(i)
            if (tile && tile.modelIndex === index)
                return tile
        }
        return null
    }
    function moveKeyboard(index) {
        if (index < 0 || index >= items.length)
            return
        keyboardIndex = index
        focusScroller.reveal(tileAt(index))
    }
    // The height at the top of the grid that the window's title bar covers (none below a header).
    property real topInset: 0
    // The keyboard's tile scrolls clear of the title bar and the bars at the bottom; Page Up, Page Down,
    // Home and End scroll (the arrows move the keyboard's tile).
    FocusScroller {
        id: focusScroller
        view: root
        topInset: root.topInset
        bottomInset: root.bottomInset
        scrollsWithArrows: false
    }
    onActiveFocusChanged: if (activeFocus) focusScroller.reveal(tileAt(keyboardIndex))
    // The tile above (`step` -1) or below (1) the current one whose centre is nearest to it sideways.
    function verticalNeighbour(step) {
        const current = tileAt(keyboardIndex)
        if (!current)
            return keyboardIndex
        const centre = current.x + current.width / 2
        let best = -1
        let bestScore = Infinity
        for (let i = 0; i < tileRepeater.count; ++i) {
            const tile = tileRepeater.itemAt(i)
            if (!tile || tile === current)
                continue
            const below = tile.y >= current.y + current.height - 1
            const above = tile.y + tile.height <= current.y + 1
            if ((step > 0 && !below) || (step < 0 && !above))
                continue
            const gap = step > 0 ? tile.y - current.y : current.y - tile.y
            const score = gap * 4 + Math.abs(tile.x + tile.width / 2 - centre)
            if (score < bestScore) {
                bestScore = score
                best = tile.modelIndex
            }
        }
        return best >= 0 ? best : keyboardIndex
    }
    onItemsChanged: if (keyboardIndex >= items.length) keyboardIndex = Math.max(0, items.length - 1)
    Keys.onLeftPressed: moveKeyboard(keyboardIndex - 1)
    Keys.onRightPressed: moveKeyboard(keyboardIndex + 1)
    Keys.onUpPressed: moveKeyboard(verticalNeighbour(-1))
    Keys.onDownPressed: moveKeyboard(verticalNeighbour(1))
    Keys.onReturnPressed: if (keyboardIndex < items.length) itemActivated(items[keyboardIndex], keyboardIndex)
    Keys.onEnterPressed: if (keyboardIndex < items.length) itemActivated(items[keyboardIndex], keyboardIndex)
    Keys.onSpacePressed: if (keyboardIndex < items.length) itemActivated(items[keyboardIndex], keyboardIndex)

    property Item hoveredTile: null
    HoverHandler {
        id: gridHover
        onPointChanged: root.hoveredTile = hovered ? root.contentItem.childAt(point.position.x + root.contentX, point.position.y + root.contentY) : null
        onHoveredChanged: if (!hovered) root.hoveredTile = null
    }

    UnifiedCollectionModel {
        id: tiles
        count: root.items.length
        width: Math.max(0, root.width - 2 * root.horizontalContentPadding)
        minItemWidth: root.minItemWidth
        spacing: root.spacing
        baseChunkSize: root.chunkSize
        layout: root.layout
        viewportY: root.contentY - root.tilesTop
        viewportHeight: root.height
        onContentHeightChanged: root.checkScroll()
    }

    Loader {
        id: header
        width: root.width
        sourceComponent: root.headerContent
        height: item ? item.implicitHeight : 0
    }

    Repeater {
        id: tileRepeater
        model: tiles
        delegate: Loader {
            id: tile
            required property int itemIndex
            required property real tileX
            required property real tileY
            required property real tileWidth
            required property real tileHeight
            readonly property var modelItem: root.items[itemIndex]
            readonly property int modelIndex: itemIndex
            x: root.horizontalContentPadding + tileX
            y: root.tilesTop + tileY
            width: tileWidth
            height: tileHeight
            // The tile under the pointer lies above its neighbours (one hover handler for the grid).
            z: root.hoveredTile === this ? 10 : 0
            sourceComponent: root.itemDelegate
            FocusRing {
                objectName: "collectionGridFocusRing"
                active: root.activeFocus && tile.modelIndex === root.keyboardIndex
                targetRadius: 14
            }
        }
    }

    Row {
        objectName: "loadingMoreRow"
        visible: gridLoader.canLoadMore && gridLoader.loading && root.showLoadingIndicator
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.tilesTop + tiles.contentHeight + root.bottomContentPadding
        padding: 16
        spacing: 8
        onImplicitHeightChanged: if (visible) gridLoader.loadMoreViewHeight = implicitHeight
        BusyIndicator { width: 16; height: 16; running: parent.visible }
        Text {
            text: qsTr("Loading more...")
            font.pixelSize: 11
            color: Theme.secondaryLabelColor
        }
    }
}
