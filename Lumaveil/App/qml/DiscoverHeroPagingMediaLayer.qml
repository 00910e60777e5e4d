// The media behind a hero's pages for a fractional page position: at most the current page's and the
// next page's media, sliding by only a part of the width while the next one fades in.
import QtQuick
import Lumaveil.UI
import Lumaveil.App

Item {
    id: root
    objectName: "discoverHeroPagingMediaLayer"

    property var items: []
    property real fractionalPage: 0
    required property DiscoverHeroMediaStore mediaStore

    readonly property bool mediaOff: LumaveilPerformanceIsolation.discoverPerfModeContains("noHeroMedia")
    readonly property alias layout: paging
    // Settled on a page whose preview plays: the layer is covered with opaque pixels, so what lies under
    // it need not be drawn. Not while paging (the layers slide and fade).
    readonly property bool coversOpaque: !mediaOff && paging.currentOpacity >= 1 && paging.nextOpacity <= 0
                                         && Math.abs(paging.currentOffset + paging.bleed) < 0.01 && currentLayer.visible
                                         && currentLayer.contentItem !== null && currentLayer.contentItem.showsOpaqueVideo === true

    DiscoverHeroPagingLayout {
        id: paging
        width: root.width
        fractionalPage: root.fractionalPage
        count: root.mediaOff ? 0 : root.items.length
    }

    component Layer: PageView {
        id: layer
        property int index: -1
        readonly property var layerItem: index >= 0 && index < root.items.length ? root.items[index] : null
        visible: layerItem !== null
        modelItem: layerItem
        pageSize: Qt.size(root.width, root.height)
        horizontalBleed: paging.bleed
        content: Component {
            DiscoverHeroMediaView {
                item: parent.modelItem
                mediaStore: root.mediaStore
            }
        }
    }

    Layer {
        id: currentLayer
        objectName: "discoverHeroCurrentLayer"
        index: paging.currentIndex
        x: paging.currentOffset
        opacity: paging.currentOpacity
        z: 0
    }
    Layer {
        objectName: "discoverHeroNextLayer"
        index: paging.nextIndex
        x: paging.nextOffset
        opacity: paging.nextOpacity
        z: 1
    }
}
