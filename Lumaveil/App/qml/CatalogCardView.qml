// The full tile the promotion host draws over a hovered catalog card: the same picture, lifted while
// hovered, with an optional badge.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Item {
    id: card
    objectName: "catalogCard"

    required property string title
    required property string thumbnailId
    property string previewRecordID
    property string lumaveilId
    property Component badge
    property bool disabled: false
    property bool isHovered: false
    property point hoverLocation
    property bool tracksHover: false
    property bool keepsHoverLayersMounted: true
    signal hoverLocationChanged(point location)

    readonly property alias surface: surface
    opacity: disabled ? 0.5 : 1

    LumaveilCardSurface {
        id: surface
        thumbnailId: card.thumbnailId
        onScreen: card.visible
    }

    CatalogCardPicture {
        anchors.fill: parent
        surface: surface
        title: card.title
        cornerRadius: 14
        scale: card.isHovered ? 1.05 : 1
        Behavior on scale { NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.OutQuad } }
    }

    Loader {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        sourceComponent: card.badge
    }

    HoverHandler {
        enabled: card.tracksHover
        onPointChanged: card.hoverLocationChanged(point.position)
    }
}
