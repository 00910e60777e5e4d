// "Related Lumaveils" below the detail hero: a spinner while the model gathers them, then a masonry grid
// of promotable catalog cards (a tap, or Enter on the keyboard's card, opens the lumaveil in place of this
// page), or nothing at all.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Column {
    id: root
    objectName: "relatedLumaveils"

    required property RelatedLumaveilsViewModel model
    // The keyboard's card moved: the page scrolls `stop` (over that card) into view.
    signal revealRequested(Item stop)
    readonly property bool isLoading: model !== null && !model.hasFinishedLoading
    readonly property bool hasItems: model !== null && model.hasFinishedLoading && model.items.length > 0

    spacing: 0

    Component.onCompleted: if (model) model.loadIfNeeded()
    onVisibleChanged: if (visible && model) model.loadIfNeeded()
    onModelChanged: if (model) model.loadIfNeeded()

    Text {
        objectName: "relatedLumaveilsHeader"
        visible: root.isLoading || root.hasItems
        x: 30
        width: root.width - 60
        topPadding: 40
        bottomPadding: 16
        text: qsTr("Related Lumaveils")
        textFormat: Text.PlainText
        font.pixelSize: 22
        font.weight: Font.Bold
        color: Theme.labelColor
    }

    Item {
        objectName: "relatedLumaveilsLoading"
        visible: root.isLoading
        width: root.width
        height: visible ? 360 : 0
        BusyIndicator {
            anchors.centerIn: parent
            width: 48
            height: 48
            running: parent.visible
        }
    }

    PromotableCollectionLayout {
        id: grid
        objectName: "relatedLumaveilsGrid"
        visible: root.hasItems
        x: 16
        width: root.width - 32
        height: visible ? implicitHeight : 0
        items: root.hasItems ? root.model.items : []
        minItemWidth: 240
        spacing: 10
        layout: 0
        diagnosticsName: "RelatedGrid"
        allowsHitTesting: false
        sourceId: function(item) { return String(item.lumaveilId) }
        onTapped: (payload) => root.model.open(payload.lumaveilId)
        keyboardNavigable: true
        onItemActivated: (item) => root.model.open(item.lumaveilId)
        onRevealRequested: (stop) => root.revealRequested(stop)
        contextMenu: function(payload) {
            return cardMenu.build(payload.lumaveilId).map((title, index) => ({ title: title, action: () => cardMenu.run(index) }))
        }
        // The light tile with its title, as in Browse; the hovered copy plays the preview.
        sourceContent: CatalogCardSourceView {
            objectName: "relatedCard_" + parent.modelItem.lumaveilId
            title: parent.modelItem.title
            thumbnailId: parent.modelItem.thumbnailId
        }
        promotedContent: CatalogCardView {
            objectName: "relatedPromotedCard_" + parent.payload.lumaveilId
            title: parent.payload.title
            thumbnailId: parent.payload.thumbnailId
            previewRecordID: parent.payload.previewId
            lumaveilId: parent.payload.lumaveilId
            isHovered: parent.transformIsActive
            hoverLocation: parent.hoverLocation
            tracksHover: false
            keepsHoverLayersMounted: true
        }
    }

    Item {
        objectName: "relatedLumaveilsBottomSpacer"
        visible: root.isLoading || root.hasItems
        width: root.width
        height: visible ? 74 : 0
    }

    CatalogCardMenu {
        id: cardMenu
    }
}
