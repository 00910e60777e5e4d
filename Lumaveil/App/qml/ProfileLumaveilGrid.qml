// A grid of a user's lumaveils (published or favourites) whose cards take part in card promotion; a
// click opens the lumaveil's page.
import QtQuick
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

PromotablePaginatedCollectionGrid {
    id: grid
    required property UserProfileViewModel pageModel

    minItemWidth: 240
    spacing: 10
    pageSize: 60
    showLoadingIndicator: false
    layout: pageModel.layout
    horizontalContentPadding: 10
    bottomContentPadding: 0
    allowsHitTesting: false
    sourceId: function(item) { return String(item.id) }
    onScrollOffsetChange: (offset) => grid.pageModel.handleScrollOffset(offset)
    onTapped: (payload) => grid.pageModel.openLumaveilDetail(payload.id)
    keyboardNavigable: true
    onItemActivated: (item) => grid.pageModel.openLumaveilDetail(item.id)

    sourceContent: CatalogCardSourceView {
        objectName: "profileCard_" + parent.modelItem.id
        title: parent.modelItem.title
        thumbnailId: parent.modelItem.thumbnailId
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: cardMenu.openFor(parent.parent.modelItem.id)
        }
    }
    promotedContent: CatalogCardView {
        title: parent.payload.title
        thumbnailId: parent.payload.thumbnailId
        previewRecordID: parent.payload.previewRecordID
        lumaveilId: parent.payload.id
        isHovered: parent.transformIsActive
        hoverLocation: parent.hoverLocation
        tracksHover: false
        keepsHoverLayersMounted: true
    }

    CatalogCardContextMenu {
        id: cardMenu
    }
}
