import QtQuick
import Lumaveil.UI
import Tovrani.Core

// The page container of the Discover and detail pages: a vertical scroll page whose first row is a hero
// and whose background is the atmosphere of the hero item in view. The hero, hero-media and content
// components read the page through parent.heroContext: items, heroHeight, fractionalPage,
// updateHeroPageProgress(position) and updateHeroScrollEngagement(engaged).
Item {
    id: root

    property var items: []
    property string initialItemId
    property string title
    // "discover" or "detail"
    property alias configurationName: heroState.configurationName
    // item → artwork URL ("" for none)
    property var backgroundImage: function (item) { return "" }
    property Component hero
    property Component heroMedia
    property Component content
    // Told which items the atmosphere shows (at most two).
    signal visibleAtmosphericItemsChange(var items)

    readonly property alias heroState: heroState
    readonly property alias scrollView: scroll
    // The hero runs under the window's title bar, which is transparent while the page rests at its top.
    readonly property bool titlebarTransparent: scroll.titlebarTransparent
    readonly property real heroHeight: heroState.heroHeight
    readonly property real fractionalPage: heroState.fractionalPage
    function updateHeroPageProgress(position) { heroState.updateHeroPageProgress(position) }
    function updateHeroScrollEngagement(engaged) { heroState.updateHeroScrollEngagement(engaged) }

    readonly property bool plain: LumaveilPerformanceIsolation.discoverPerfModeContains("noAtmosphere")

    AtmosphericHeroScrollState {
        id: heroState
        itemCount: root.items.length
        frozen: LumaveilPerformanceIsolation.discoverPerfModeContains("freezeAtmosphere")
    }

    function itemIds(list) { return list.map(item => String(item.id)) }
    property var reportedIds: null
    function syncToInitialItem() {
        heroState.syncFractionalPage(itemIds(root.items).indexOf(root.initialItemId))
        reportVisibleItems(true)
    }
    function reportVisibleItems(always) {
        const visible = heroState.visibleItems.map(i => root.items[i])
        const ids = JSON.stringify(itemIds(visible))
        if (!always && ids === reportedIds)
            return
        reportedIds = ids
        if (!root.plain)
            root.visibleAtmosphericItemsChange(visible)
    }
    onItemsChanged: syncToInitialItem()
    onInitialItemIdChanged: syncToInitialItem()
    Connections {
        target: heroState
        function onFractionalPageChanged() { root.reportVisibleItems(false) }
    }
    Component.onCompleted: {
        heroState.updateHeroHeight(width, height)
        syncToInitialItem()
    }
    onWidthChanged: heroState.updateHeroHeight(width, height)
    onHeightChanged: heroState.updateHeroHeight(width, height)

    AtmosphericHeroBackground {
        objectName: "atmosphericBackground"
        anchors.fill: parent
        // With no items there is no picture to blend into the page: the page colour alone, as plain.
        visible: !root.plain && root.items.length > 0
        state: heroState
        items: root.items
        backgroundImage: root.backgroundImage
        heroMedia: root.heroMedia ? heroMediaLoader : null
    }
    Component {
        id: heroMediaLoader
        Loader {
            readonly property var heroContext: root
            // Passed on from the media (see AtmosphericHeroBackground.heroMediaCoversOpaque).
            readonly property bool coversOpaque: item !== null && item.coversOpaque === true
            sourceComponent: root.heroMedia
        }
    }

    // Plain mode: the page colour and the hero media alone.
    Item {
        anchors.fill: parent
        visible: root.plain || root.items.length === 0
        Rectangle { anchors.fill: parent; color: Atmosphere.baseColor }
        Item {
            visible: root.items.length > 0
            width: parent.width
            height: heroState.heroHeight
            y: heroState.heroMediaVerticalOffset - heroState.scrollOffset
            Loader {
                anchors.fill: parent
                active: root.plain && parent.visible
                readonly property var heroContext: root
                sourceComponent: root.heroMedia
            }
            HeroEdgeVignette { anchors.fill: parent }
        }
    }

    NavigationScrollView {
        id: scroll
        objectName: "heroScrollView"
        anchors.fill: parent
        title: root.title
        titleThreshold: heroState.heroHeight
        ignoresTopSafeArea: true
        // The hero pages lay out their own room at the bottom.
        bottomInset: 0
        transparentTitlebarAtTop: true
        isScrollLocked: heroState.isHeroScrollEngaged
        onScrollOffsetChange: (offset) => heroState.handleScrollOffsetChange(offset)

        Loader {
            objectName: "heroRow"
            width: scroll.width
            height: heroState.heroHeight
            active: root.items.length > 0
            visible: active
            readonly property var heroContext: root
            sourceComponent: root.hero
        }
        Loader {
            width: scroll.width
            height: item ? item.implicitHeight : 0
            readonly property var heroContext: root
            sourceComponent: root.content
        }
    }
}
