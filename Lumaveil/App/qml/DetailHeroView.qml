// The detail page's hero: a snapping carousel with one page per lumaveil whose pages are clear (the media
// layer behind shows the video) and whose overlay is the page's title, facts and buttons. It keeps the
// page's media store focused on the page the user is on.
import QtQuick
import Lumaveil.UI
import Lumaveil.App

HeroCarouselView {
    id: root
    objectName: "detailHero"

    required property LumaveilDetailModel model
    required property var heroContext
    required property DiscoverHeroMediaStore mediaStore
    readonly property var heroItems: root.model.items

    items: heroItems
    initialItemId: mediaStore.focusedItemID(heroItems, model.initialLumaveilID)
    showsEdgeVignette: false
    showsPageDots: false
    rendersPageLayer: false

    onCurrentItemChange: (item) => {
        if (!item)
            return
        root.mediaStore.settleOnItem(root.heroItems, item.id)
        root.model.currentLumaveilID = item.id
    }
    onScrollEngagementChange: (engaged) => root.heroContext.updateHeroScrollEngagement(engaged)
    onScrollProgress: (position) => {
        root.mediaStore.scrollProgress(root.heroItems, position)
        root.heroContext.updateHeroPageProgress(position)
    }

    // Runs again whenever the items' media change.
    readonly property string mediaKeys: heroItems.map(item => item.mediaKey).join("\n")
    onMediaKeysChanged: if (visible) mediaStore.focus(heroItems, model.initialLumaveilID)

    function appear() { mediaStore.activate(heroItems, model.initialLumaveilID) }
    Component.onCompleted: if (visible) appear()
    onVisibleChanged: visible ? appear() : mediaStore.suspendPlayback()
    Component.onDestruction: mediaStore.suspendPlayback()

    overlay: Component {
        DetailHeroOverlay {
            page: root.model
            lumaveilId: parent.modelItem ? parent.modelItem.id : ""
        }
    }
}
