// The detail page's hero: a snapping carousel with one page per lumaveil whose pages are clear (the media
// layer behind shows the video) and whose overlay is the page's title, facts and buttons.
import QtQuick
import Lumaveil.UI
import Lumaveil.App

HeroCarouselView {
    id: root
    objectName: "detailHero"

    required property LumaveilDetailModel model
    required property var heroContext

    items: heroContext.items
    initialItemId: model.initialLumaveilID
    showsEdgeVignette: false
    showsPageDots: false
    rendersPageLayer: false

    onCurrentItemChange: (item) => { if (item) root.model.currentLumaveilID = item.id }
    onScrollEngagementChange: (engaged) => root.heroContext.updateHeroScrollEngagement(engaged)
    onScrollProgress: (position) => root.heroContext.updateHeroPageProgress(position)

    overlay: Component {
        DetailHeroOverlay {
            page: root.model
            lumaveilId: parent.modelItem ? parent.modelItem.id : ""
            visible: parent.modelItem !== undefined && root.model.items.some(item => item.id === parent.modelItem.id)
        }
    }
}
