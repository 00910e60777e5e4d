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

    // The keyboard, where `keyboardNavigable`: the cards are one Tab stop drawn over the keyboard's card,
    // the arrows move it (Up and Down to the card nearest above or below), Enter or Space activates it.
    // The layout scrolls nothing itself: a move asks the view around it, by `revealRequested`, to bring
    // the stop into view (taking the focus brings it there through the view's own focus scrolling).
    property bool keyboardNavigable: false
    property int keyboardIndex: 0
    signal itemActivated(var item, int index)
    signal revealRequested(Item stop)
    readonly property Item keyboardTile: {
        for (let i = 0; i < tileRepeater.count; ++i) {
            const tile = tileRepeater.itemAt(i)
            if (tile && tile.modelIndex === keyboardIndex)
                return tile
        }
        return null
    }
    function moveKeyboard(index) {
        if (index < 0 || index >= items.length || index === keyboardIndex)
            return
        keyboardIndex = index
        revealRequested(keyboardStop)
    }
    function activateKeyboard() {
        if (keyboardIndex < items.length)
            itemActivated(items[keyboardIndex], keyboardIndex)
    }
    onItemsChanged: if (keyboardIndex >= items.length) keyboardIndex = Math.max(0, items.length - 1)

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
        id: tileRepeater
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

    Item {
        id: keyboardStop
        objectName: "promotableKeyboardStop"
        x: root.keyboardTile ? root.keyboardTile.x : 0
        y: root.keyboardTile ? root.keyboardTile.y : 0
        width: root.keyboardTile ? root.keyboardTile.width : 0
        height: root.keyboardTile ? root.keyboardTile.height : 0
        visible: root.keyboardNavigable && root.keyboardTile !== null
        activeFocusOnTab: visible
        Accessible.role: Accessible.List
        Keys.onLeftPressed: root.moveKeyboard(root.keyboardIndex - 1)
        Keys.onRightPressed: root.moveKeyboard(root.keyboardIndex + 1)
        Keys.onUpPressed: root.moveKeyboard(tiles.verticalNeighbour(root.keyboardIndex, -1))
        Keys.onDownPressed: root.moveKeyboard(tiles.verticalNeighbour(root.keyboardIndex, 1))
        Keys.onReturnPressed: root.activateKeyboard()
        Keys.onEnterPressed: root.activateKeyboard()
        Keys.onSpacePressed: root.activateKeyboard()
        FocusRing {
            objectName: "promotableKeyboardFocusRing"
            targetRadius: 14
        }
    }
}
