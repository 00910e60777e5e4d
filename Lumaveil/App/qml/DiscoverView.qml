// The Discover page: the featured hero with its looping previews over the blurred atmosphere, and the
// catalog's shelves below it, inside the card-promotion host that also draws the shelves' arrows; a
// centred overlay for the loading, error and empty states; a pull past the top refreshes.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: discoverPage
    objectName: "discoverView"

    // Tests hand in a page model (with its view model) of their own.
    property DiscoverPageModel model: DiscoverPageModel {}
    readonly property DiscoverViewModel viewModel: model.viewModel
    property DiscoverHeroMediaStore heroMediaStore: DiscoverHeroMediaStore {}
    readonly property alias heroScrollView: heroPage
    readonly property alias promotionHost: host
    readonly property alias controlsState: controls
    // The window's title bar is transparent over the hero while the page rests at its top; the hero's
    // picture shows through it only while the catalog gives the hero items.
    readonly property bool titlebarTransparent: heroPage.titlebarTransparent
    readonly property bool titlebarOverPicture: viewModel.heroItems.length > 0
    readonly property real pullRefreshDistance: 72
    // Counts up when the shelves are to report their frames again.
    property int shelfFrameRequest: 0

    Component.onCompleted: {
        DiscoverDiagnostics.countBodyPass(0)
        model.appear()
        model.watchWindow(Window.window)
    }
    Window.onWindowChanged: model.watchWindow(Window.window)

    CatalogCardMenu {
        id: cardMenu
    }
    DiscoverShelfControlsState {
        id: controls
        // Its origin in the window follows every move of the host and of the items around it.
        host: host
    }
    DiscoverShelfExclusionFrames {
        id: exclusion
    }

    CardPromotionUnifiedHost {
        id: host
        objectName: "discoverPromotionHost"
        anchors.fill: parent
        isEnabled: true
        diagnosticsName: "DiscoverShelf"
        allowsHitTesting: false
        interactionExclusionFrames: exclusion.frames
        contextMenu: function (payload) {
            const id = discoverPage.model.menuLumaveilID(payload)
            if (id.length === 0)
                return []
            const titles = cardMenu.build(id)
            return titles.map((title, index) => ({ title: title, action: () => cardMenu.run(index) }))
        }
        onTapped: (payload) => discoverPage.model.openCard(payload)
        // The shelves' frames are read again as the pointer moves: a shelf moves in the window with the
        // page's layout (the hero's height, the sidebar) without a report of its own.
        onPointerLocationChanged: (location) => {
            if (location !== undefined && location !== null)
                ++discoverPage.shelfFrameRequest
            controls.reportPointer(location)
        }
        promotedContent: Component {
            Item {
                id: copy
                readonly property var entry: discoverPage.model.promotedItem(parent.payload)
                readonly property bool plain: LumaveilPerformanceIsolation.discoverPerfModeContains("plainShelves")
                anchors.fill: parent
                visible: entry.lumaveilId !== undefined
                CatalogCardView {
                    anchors.fill: parent
                    visible: !copy.plain
                    title: copy.entry.title || ""
                    thumbnailId: copy.entry.thumbnailId || ""
                    previewRecordID: LumaveilPerformanceIsolation.discoverPerfModeContains("noCardPreview") ? "" : (copy.entry.previewId || "")
                    lumaveilId: copy.entry.lumaveilId || ""
                    isHovered: copy.parent.transformIsActive
                    // No location (the pointer left) is no tilt, not a tilt towards the top-left corner.
                    hoverLocation: copy.parent.hoverLocation
                    tracksHover: false
                    keepsHoverLayersMounted: true
                }
                DiscoverPlainCard {
                    anchors.fill: parent
                    visible: copy.plain
                    title: copy.entry.title || ""
                }
            }
        }

        AtmosphericHeroScrollView {
            id: heroPage
            objectName: "discoverHeroScrollView"
            anchors.fill: parent
            configurationName: "discover"
            items: discoverPage.viewModel.heroItems
            initialItemId: discoverPage.model.restoredHeroItemID
            title: ""
            backgroundImage: function (item) {
                return discoverPage.heroMediaStore.imageRevision, discoverPage.heroMediaStore.thumbnailURL(item.thumbnailId)
            }
            onVisibleAtmosphericItemsChange: (list) => {
                for (let i = 0; i < list.length; ++i)
                    discoverPage.heroMediaStore.loadThumbnailWithPriority(list[i].thumbnailId, i === 0)
            }
            hero: Component {
                DiscoverHeroView {
                    readonly property var context: parent.heroContext
                    heroItems: discoverPage.viewModel.heroItems
                    eyebrowTitle: discoverPage.viewModel.heroEyebrowTitle
                    initialItemID: discoverPage.model.restoredHeroItemID
                    mediaStore: discoverPage.heroMediaStore
                    onCurrentItemChange: (item) => { if (item) discoverPage.model.recordHeroItem(item.lumaveilId) }
                    onScrollEngagementChange: (engaged) => {
                        DiscoverDiagnostics.countHeroEngagement()
                        context.updateHeroScrollEngagement(engaged)
                    }
                    onScrollProgress: (position) => {
                        DiscoverDiagnostics.countHeroProgress()
                        context.updateHeroPageProgress(position)
                    }
                }
            }
            heroMedia: Component {
                DiscoverHeroPagingMediaLayer {
                    anchors.fill: parent
                    items: discoverPage.viewModel.heroItems
                    fractionalPage: parent.heroContext.fractionalPage
                    mediaStore: discoverPage.heroMediaStore
                }
            }
            content: Component {
                Column {
                    objectName: "discoverShelves"
                    width: parent ? parent.width : 0
                    spacing: 0
                    Repeater {
                        model: discoverPage.viewModel.sections
                        delegate: DiscoverSectionView {
                            id: shelfView
                            required property var modelData
                            required property int index
                            section: modelData
                            isLargeStyle: discoverPage.model.isLargeShelf(index)
                            hasTintedBackground: discoverPage.model.hasTintedShelf(index)
                            navigationCommand: ({ sectionID: discoverPage.model.commandSectionID, delta: discoverPage.model.commandDelta,
                                                  sequence: discoverPage.model.commandSequence })
                            restoredItemID: discoverPage.model.restoredShelfItem(modelData.id)
                            controlsState: controls
                            frameRequest: discoverPage.shelfFrameRequest
                            pageScrollY: heroPage.scrollView.contentY
                            pageLayoutY: heroPage.heroHeight
                            spacing: 12
                            horizontalContentPadding: 30
                            onScrolledItemChange: (itemID) => discoverPage.model.recordShelfScroll(modelData.id, itemID)
                            onShowAll: discoverPage.viewModel.showAllForSection(modelData.id)
                            onCardActivated: (payload) => discoverPage.model.openCard(payload)
                            onRevealRequested: discoverPage.reveal(shelfView)
                        }
                    }
                    // The last shelf ends above the now-playing bar.
                    Item {
                        width: 1
                        height: discoverPage.bottomInset + 12
                    }
                }
            }
        }

        DiscoverShelfControlsOverlay {
            anchors.fill: parent
            z: 900
            visible: !LumaveilPerformanceIsolation.discoverPerfModeContains("noDiscoverShelfControlsPreference")
            controlsState: controls
            onNavigate: (sectionID, step) => discoverPage.model.navigateShelf(sectionID, step)
            onExclusionFramesChange: (frames) => exclusion.update(frames)
        }
    }

    // What the now-playing bar covers of the page's bottom (54 points, 10 above the edge).
    readonly property real bottomInset: 64
    // Scrolls the page so that `item` (a shelf the keyboard reached) is wholly in view, above the bar.
    function reveal(item) { heroPage.scrollView.reveal(item) }

    // A pull past the top of the page refreshes the catalog.
    Binding {
        target: heroPage.scrollView
        property: "boundsBehavior"
        value: Flickable.DragOverBounds
    }
    Connections {
        target: heroPage.scrollView
        function onDragEnded() {
            if (heroPage.scrollView.contentY < -discoverPage.pullRefreshDistance)
                discoverPage.model.refresh()
        }
    }

    BusyIndicator {
        objectName: "discoverLoadingIndicator"
        anchors.centerIn: parent
        width: 48
        height: 48
        visible: discoverPage.model.showsProgress
        running: visible
    }
    EmptyStateView {
        objectName: "discoverEmptyState"
        anchors.centerIn: parent
        width: Math.min(440, discoverPage.width - 40)
        visible: discoverPage.model.showsStateOverlay && !discoverPage.model.showsProgress
        icon: discoverPage.model.stateSymbol
        title: discoverPage.model.stateTitle
        message: discoverPage.model.stateDescription
        actionTitle: "Try Again"
        action: () => discoverPage.model.refresh()
    }
}
