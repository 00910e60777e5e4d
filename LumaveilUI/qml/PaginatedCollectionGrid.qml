import QtQuick
import QtQuick.Controls
import Lumaveil.UI
import Tovrani.Core

// A collection grid fed by a paged source: the first page is loaded once when the grid is first shown,
// more pages while the source has more, and the empty state (with all of icon, title and message) once
// the first load has brought nothing. Tile delegates read parent.modelItem and parent.modelIndex.
Item {
    id: root

    property PaginatedDataSource dataSource
    property real minItemWidth: 180
    property real spacing: 10
    property int pageSize: 20
    // 0 masonry, 1 grid (CollectionGridLayout); the owner switches it.
    property int layout: 1
    property bool showLoadingIndicator: true
    property Component itemDelegate
    property string emptyStateIcon
    property string emptyStateTitle
    property string emptyStateMessage
    property string emptyStateActionTitle
    property var emptyStateAction: null
    property Component headerContent
    property real horizontalContentPadding: 0
    property real bottomContentPadding: 0
    signal scrollOffsetChange(real offset)
    // The grid takes Tab and the arrow keys and reports Enter on a tile (see CollectionGrid).
    property bool keyboardNavigable: false
    signal itemActivated(var item, int index)

    readonly property alias gridState: gridState
    // The branch shown: a CollectionGrid or the empty state's scroll view.
    readonly property Item content: branch.item

    PaginatedGridState {
        id: gridState
        dataSource: root.dataSource
        emptyStateIcon: root.emptyStateIcon
        emptyStateTitle: root.emptyStateTitle
        emptyStateMessage: root.emptyStateMessage
    }

    Loader {
        id: branch
        anchors.fill: parent
        sourceComponent: gridState.showsEmptyState ? emptyBranch : gridBranch
    }
    Component.onCompleted: gridState.appear()

    Component {
        id: gridBranch
        CollectionGrid {
            objectName: "paginatedGrid"
            items: root.dataSource ? root.dataSource.items : []
            dataSource: root.dataSource
            minItemWidth: root.minItemWidth
            spacing: root.spacing
            chunkSize: root.pageSize
            layout: root.layout
            showLoadingIndicator: root.showLoadingIndicator
            headerContent: root.headerContent
            horizontalContentPadding: root.horizontalContentPadding
            bottomContentPadding: root.bottomContentPadding
            itemDelegate: root.itemDelegate
            onScrollOffsetChange: (offset) => root.scrollOffsetChange(offset)
            keyboardNavigable: root.keyboardNavigable
            onItemActivated: (item, index) => root.itemActivated(item, index)
        }
    }

    Component {
        id: emptyBranch
        Flickable {
            id: emptyScroll
            objectName: "paginatedEmptyState"
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: emptyHeader.height + emptyView.height + 60
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            onContentYChanged: root.scrollOffsetChange(contentY)

            Loader {
                id: emptyHeader
                width: emptyScroll.width
                sourceComponent: root.headerContent
                height: item ? item.implicitHeight : 0
            }
            EmptyStateView {
                id: emptyView
                objectName: "paginatedEmptyStateView"
                y: emptyHeader.height
                width: emptyScroll.width
                height: Math.max(implicitHeight, emptyScroll.height - 160)
                icon: root.emptyStateIcon
                title: root.emptyStateTitle
                message: root.emptyStateMessage
                actionTitle: root.emptyStateActionTitle
                action: root.emptyStateAction
            }
        }
    }
}
