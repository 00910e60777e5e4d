// The full tile the promotion host draws over a hovered catalog card: the same picture as the light tile
// on a card that tilts towards the pointer (unless the "noCardParallax" performance word is set), with the
// record's preview clip playing muted and looping over it while hovered, and an optional badge.
import QtQuick
import Tovrani.Core
import Lumaveil.UI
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
    // The hover handed in by the host: the flag and the pointer in the card (undefined when none).
    property bool isHovered: false
    property var hoverLocation: undefined
    // The card follows the pointer itself instead (then it reports each location it tracks).
    property bool tracksHover: false
    property bool keepsHoverLayersMounted: true
    signal hoverLocationUpdated(var location)

    readonly property alias surface: surface
    readonly property alias cardView: view
    readonly property bool hasParallax: view.hasParallax

    LumaveilCardSurface {
        id: surface
        thumbnailId: card.thumbnailId
        onScreen: card.visible
    }

    // View-change tracing: each change of an input the tile is drawn from, while the switch is on.
    function traceChange(input) {
        if (LumaveilPerformanceIsolation.viewChangesDiagnosticsEnabled)
            surface.traceViewChange(card.lumaveilId, input)
    }
    onTitleChanged: traceChange("title")
    onThumbnailIdChanged: traceChange("thumbnailId")
    onPreviewRecordIDChanged: traceChange("previewRecordID")
    onLumaveilIdChanged: traceChange("lumaveilId")
    onDisabledChanged: traceChange("disabled")
    onIsHoveredChanged: traceChange("hoverState")
    Component.onCompleted: traceChange("@self")

    CardView {
        id: view
        anchors.fill: parent
        title: card.title
        thumbnail: surface.imageUrl
        isLoading: surface.isLoading
        cornerRadius: 14
        disabled: card.disabled
        // Decided each time the tile is built.
        parallax: LumaveilPerformanceIsolation.discoverPerfModeContains("noCardParallax") ? null : CardParallax.defaultValue
        hoverState: card.tracksHover ? null : ({ isHovered: card.isHovered, location: card.hoverLocation })
        tracksHover: card.tracksHover
        keepsHoverLayersMounted: card.keepsHoverLayersMounted
        onHoverLocationChanged: (location) => card.hoverLocationUpdated(location)
        hoverPreview: card.previewRecordID.length > 0 ? previewComponent : null
        badge: card.badge
    }

    // At rest the copy looks like the light tile it stands in for, title included; the hover's frosted
    // band takes over as the hover fades in.
    Item {
        objectName: "catalogCardRestingTitle"
        anchors.fill: parent
        opacity: 1 - view.hoverOpacity
        visible: opacity > 0.001 && card.title.length > 0
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, restingTitle.implicitHeight + 28)
            radius: Math.min(view.cornerRadius, height / 2)
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.55) }
            }
        }
        Text {
            id: restingTitle
            objectName: "catalogCardRestingTitleText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            text: card.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    Component {
        id: previewComponent
        CatalogCardPreviewPlayer {
            objectName: "catalogCardPreview"
            // Only a shown card holds a player, from its hover until its hover has faded out; a copy the
            // host keeps hidden gives it back.
            recordName: card.visible && (view.isHovered || view.hoverOpacity > 0.01) ? card.previewRecordID : ""
            opacity: hasPlayer ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
        }
    }
}
