import QtQuick
import Qt5Compat.GraphicalEffects
import Lumaveil.UI
import Tovrani.Core

// Artwork in the card frame, scaled to fill (cropped, never letterboxed), or the placeholder colour while
// there is none. With `blur` the lower part is frosted: the sharp image fades out between 58 % and 90 %
// of its own height (not the frame's) over a frosted copy.
CardThumbnailView {
    id: root

    // A local file URL of the artwork; empty shows the placeholder.
    property url image
    property bool blur: false
    readonly property bool hasImage: sharp.status === Image.Ready
    readonly property size pixelSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))

    Rectangle {
        objectName: "cardImagePlaceholder"
        anchors.fill: parent
        visible: !root.hasImage
        color: Theme.isDark, CardImages.placeholderColor(Theme.isDark)
    }

    Image {
        id: sharp
        objectName: "cardImage"
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: false
        sourceSize: root.pixelSize
        source: CardImages.url(root.image)
        visible: !frostLayer.visible && root.hasImage
    }

    Item {
        id: frostLayer
        anchors.fill: parent
        visible: root.blur && root.hasImage && frosted.status === Image.Ready

        Image {
            id: frosted
            objectName: "cardImageFrost"
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: false
            sourceSize: root.pixelSize
            source: root.blur ? CardImages.url(root.image, true) : ""
        }
        VisualEffectView {
            anchors.fill: parent
            material: VisualEffectView.Material.Material25
            opacity: 0.35
        }
        OpacityMask {
            anchors.fill: parent
            source: sharp
            maskSource: ShaderEffectSource { sourceItem: fadeMask }
        }
        CardEasedGradient {
            id: fadeMask
            visible: false
            anchors.fill: parent
            from: Qt.rgba(1, 1, 1, 1)
            to: Qt.rgba(1, 1, 1, 0.015)
            // 58 % and 90 % of the artwork's own height, which reaches past the frame when the artwork is
            // taller than the frame (it is centred on it).
            readonly property real artworkHeight: sharp.paintedHeight > 0 && height > 0 ? sharp.paintedHeight : height
            readonly property real artworkTop: (height - artworkHeight) / 2
            start: height > 0 ? (artworkTop + 0.58 * artworkHeight) / height : 0.58
            end: height > 0 ? (artworkTop + 0.9 * artworkHeight) / height : 0.9
            curve: "easeOut"
        }
    }
}
