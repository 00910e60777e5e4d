// The detail page of a catalog lumaveil (or a sequence of them): the atmospheric hero with its overlay,
// then the related section; "Lumaveil Not Available" when the route holds no record.
import QtQuick
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: detailPage
    objectName: "lumaveilDetailPage"

    required property BrowserDestination destination
    readonly property LumaveilDetailModel model: detailModel
    // The window's title while the page is on top: the current lumaveil's, "Lumaveil" without one.
    readonly property string navigationTitle: detailModel.pageTitle
    // The window's title bar is transparent over the hero while the page rests at its top (never over
    // "Lumaveil Not Available").
    readonly property bool titlebarTransparent: !detailModel.isEmpty && heroScroll.titlebarTransparent
    readonly property bool titlebarOverPicture: !detailModel.isEmpty

    LumaveilDetailModel {
        id: detailModel
        destination: detailPage.destination
    }
    // The hero's thumbnails, preview videos and looping preview player, for the page's life (a host
    // may hand in its own).
    property DiscoverHeroMediaStore heroMediaStore: ownMediaStore
    DiscoverHeroMediaStore {
        id: ownMediaStore
    }

    Component.onCompleted: if (visible) detailModel.appear()
    onVisibleChanged: {
        if (visible) {
            detailModel.appear()
        } else {
            detailModel.disappear()
            detailPage.heroMediaStore.reset()
        }
    }
    Component.onDestruction: detailPage.heroMediaStore.reset()

    EmptyStateView {
        objectName: "lumaveilDetailEmptyState"
        anchors.centerIn: parent
        width: Math.min(420, detailPage.width - 40)
        visible: detailModel.isEmpty
        icon: "photo"
        title: "Lumaveil Not Available"
        message: "This lumaveil could not be loaded."
    }

    AtmosphericHeroScrollView {
        id: heroScroll
        objectName: "lumaveilDetailScroll"
        anchors.fill: parent
        visible: !detailModel.isEmpty
        configurationName: "detail"
        items: detailModel.items
        initialItemId: detailModel.initialLumaveilID
        title: detailModel.pageTitle
        // Reads the revision in an evaluated form, so a binding calling this follows newly loaded images.
        backgroundImage: function(item) {
            return detailPage.heroMediaStore.imageRevision >= 0 ? detailPage.heroMediaStore.thumbnailURL(item.thumbnailId) : ""
        }
        onVisibleAtmosphericItemsChange: (list) => {
            for (let i = 0; i < list.length; ++i)
                detailPage.heroMediaStore.loadThumbnailWithPriority(list[i].thumbnailId, i === 0)
        }

        hero: Component {
            DetailHeroView {
                model: detailModel
                heroContext: parent.heroContext
                mediaStore: detailPage.heroMediaStore
            }
        }
        heroMedia: Component {
            DiscoverHeroPagingMediaLayer {
                anchors.fill: parent
                items: detailModel.items
                fractionalPage: parent.heroContext.fractionalPage
                mediaStore: detailPage.heroMediaStore
            }
        }
        content: Component {
            Item {
                width: parent ? parent.width : 0
                implicitHeight: related.item ? related.item.implicitHeight : 0
                Loader {
                    id: related
                    width: parent.width
                    active: detailModel.relatedModel !== null
                    sourceComponent: RelatedLumaveilsView {
                        width: parent ? parent.width : 0
                        model: detailModel.relatedModel
                        onRevealRequested: (stop) => heroScroll.scrollView.reveal(stop)
                    }
                }
            }
        }
    }
}
