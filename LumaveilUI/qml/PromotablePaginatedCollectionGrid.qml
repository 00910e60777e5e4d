import QtQuick
import Lumaveil.UI
import Tovrani.Core

// The paged, scrolling collection grid whose cards take part in card promotion: every item view is a
// promotion source, the whole grid (header, empty state and load-more row included) one host. The grid's
// scroll view pauses card hover while it scrolls. `sourceContent` reads parent.modelItem and
// parent.modelIndex; `promotedContent` draws the lifted copy (see CardPromotionUnifiedHost).
CardPromotionUnifiedHost {
    id: root

    property alias dataSource: grid.dataSource
    property alias minItemWidth: grid.minItemWidth
    property alias spacing: grid.spacing
    property alias pageSize: grid.pageSize
    property alias showLoadingIndicator: grid.showLoadingIndicator
    property alias layout: grid.layout
    property alias emptyStateIcon: grid.emptyStateIcon
    property alias emptyStateTitle: grid.emptyStateTitle
    property alias emptyStateMessage: grid.emptyStateMessage
    property alias emptyStateActionTitle: grid.emptyStateActionTitle
    property alias emptyStateAction: grid.emptyStateAction
    property alias headerContent: grid.headerContent
    property alias horizontalContentPadding: grid.horizontalContentPadding
    property alias bottomContentPadding: grid.bottomContentPadding
    property var sourceId: function(item) { return String(item.id) }
    property var sourcePayload: function(item) { return item }
    property Component sourceContent
    readonly property alias grid: grid
    signal scrollOffsetChange(real offset)
    property alias keyboardNavigable: grid.keyboardNavigable
    signal itemActivated(var item, int index)

    PaginatedCollectionGrid {
        id: grid
        objectName: "promotableGrid"
        anchors.fill: parent
        onScrollOffsetChange: (offset) => root.scrollOffsetChange(offset)
        onItemActivated: (item, index) => root.itemActivated(item, index)
        itemDelegate: Component {
            Loader {
                id: source
                readonly property var modelItem: parent ? parent.modelItem : undefined
                readonly property int modelIndex: parent ? parent.modelIndex : -1
                anchors.fill: parent
                sourceComponent: root.sourceContent
                CardPromotionSource.id: modelItem === undefined ? "" : root.sourceId(modelItem)
                CardPromotionSource.payload: modelItem === undefined ? null : root.sourcePayload(modelItem)
                opacity: CardPromotionSource.isHidden ? 0 : 1
            }
        }
    }

    // The grid's own scroll view pauses card hover while it scrolls.
    CardScrollHoverPause {
        target: grid.content && grid.content.objectName === "paginatedGrid" ? grid.content : null
    }
}
