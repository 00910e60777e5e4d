import QtQuick
import Lumaveil.UI
import Tovrani.Core

// A fixed list of cards (no paging, no scrolling of its own) laid out as a grid or masonry, every card a
// promotion source and the whole a promotion host. `sourceContent` draws a card (it reads parent.modelItem
// and parent.modelIndex); `promotedContent` its lifted copy (see CardPromotionUnifiedHost).
CardPromotionUnifiedHost {
    id: root

    property var items: []
    property real minItemWidth: 180
    property real spacing: 10
    // 0 masonry, 1 grid (CollectionGridLayout)
    property int layout: 1
    // function(item) giving its promotion id (text), and function(item) giving its payload.
    property var sourceId: function(item) { return String(item.id) }
    property var sourcePayload: function(item) { return item }
    property Component sourceContent

    implicitHeight: tiles.contentHeight

    UnifiedCollectionModel {
        id: tiles
        count: root.items.length
        width: root.width
        minItemWidth: root.minItemWidth
        spacing: root.spacing
        // All items form one chunk, laid out as one.
        singleChunk: true
        baseChunkSize: 20
        layout: root.layout
        viewportY: 0
        viewportHeight: Math.max(1, contentHeight)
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
            objectName: "promotableSource-" + CardPromotionSource.id
            x: tileX
            y: tileY
            width: tileWidth
            height: tileHeight
            sourceComponent: root.sourceContent
            CardPromotionSource.id: modelItem === undefined ? "" : root.sourceId(modelItem)
            CardPromotionSource.payload: modelItem === undefined ? null : root.sourcePayload(modelItem)
            // Hidden at once while its copy is drawn: no fade.
            opacity: CardPromotionSource.isHidden ? 0 : 1
        }
    }
}
