// The Discover hero: a snapping carousel whose pages carry the eyebrow, title and Download button, over
// the page media the paging media layer draws behind it. It tells the media store what is focused,
// visible and scrolling.
import QtQuick
import Lumaveil.UI
import Lumaveil.App

HeroCarouselView {
    id: discoverHero
    objectName: "discoverHeroView"

    property var heroItems: []
    property string eyebrowTitle
    property string initialItemID
    required property DiscoverHeroMediaStore mediaStore

    items: heroItems
    initialItemId: mediaStore.focusedItemID(heroItems, initialItemID)
    showsEdgeVignette: false
    showsPageDots: true
    rendersPageLayer: false
    overlay: Component {
        DiscoverHeroContentView {
            item: parent.modelItem
            eyebrowTitle: discoverHero.eyebrowTitle
            horizontalContentPadding: 30
            bottomContentPadding: 30
        }
    }

    onCurrentItemChange: (item) => { if (item) discoverHero.mediaStore.settleOnItem(discoverHero.heroItems, item.id) }
    onScrollProgress: (position) => discoverHero.mediaStore.scrollProgress(discoverHero.heroItems, position)

    // Runs again whenever the items' media change (a catalog refresh keeps the user's page).
    readonly property string mediaKeys: heroItems.map(item => item.mediaKey).join("\n")
    onMediaKeysChanged: if (visible) mediaStore.focus(heroItems, initialItemID)

    function appear() { mediaStore.activate(heroItems, initialItemID) }
    Component.onCompleted: if (visible) appear()
    onVisibleChanged: visible ? appear() : mediaStore.suspendPlayback()
    Component.onDestruction: mediaStore.suspendPlayback()
}
