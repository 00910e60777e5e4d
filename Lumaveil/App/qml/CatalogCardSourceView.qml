// The light tile of one catalog lumaveil in a grid: its thumbnail (a placeholder while it loads) and title.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Item {
    id: card
    objectName: "catalogCardSource"

    required property string title
    required property string thumbnailId
    property real cornerRadius: 14

    readonly property alias surface: surface

    LumaveilCardSurface {
        id: surface
        thumbnailId: card.thumbnailId
        onScreen: card.visible
    }

    CatalogCardPicture {
        anchors.fill: parent
        surface: surface
        title: card.title
        cornerRadius: card.cornerRadius
    }
}
