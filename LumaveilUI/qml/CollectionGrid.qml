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
        model: tiles
        delegate: Loader {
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
