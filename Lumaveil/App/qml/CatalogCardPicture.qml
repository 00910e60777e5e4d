// The picture and title of a catalog card, drawn from its surface: the thumbnail (faded in after a
// load, at once from memory), a placeholder while loading, the title over a dark fade at the bottom.
import QtQuick
import QtQuick.Window
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: root

    required property LumaveilCardSurface surface
    property string title
    property real cornerRadius: 14

    // No offscreen layer or effect per card: the provider cuts the picture's corners, every other part is
    // a rounded rectangle. A soft shadow (black 0.2 fading out over 4 points, 5 points down); once the
    // opaque picture shows, neither the shadow nor the card's tint is drawn under it.
    readonly property bool pictureShown: picture.status === Image.Ready && picture.opacity >= 1

    CardShadow {
        objectName: "catalogCardShadow"
        anchors.fill: parent
        cornerRadius: root.cornerRadius
        blur: 4
        offsetY: 5
        coveredByCard: root.pictureShown
        opacity: 0.2
    }

    Rectangle {
        objectName: "catalogCardTint"
        anchors.fill: parent
        radius: root.cornerRadius
        visible: !root.pictureShown
        color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.06)
    }

    Rectangle {
        id: placeholder
        objectName: "catalogCardPlaceholder"
        anchors.fill: parent
        radius: root.cornerRadius
        visible: root.surface.isLoading && picture.status !== Image.Ready
        color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.08)
        // Pulses only while shown (inside the animation `parent` is the card, not this rectangle).
        SequentialAnimation on opacity {
            running: placeholder.visible
            loops: Animation.Infinite
            NumberAnimation { from: 0.45; to: 1; duration: 750; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 1; to: 0.45; duration: 750; easing.type: Easing.InOutQuad }
        }
    }

    Image {
        id: picture
        objectName: "catalogCardImage"
        anchors.fill: parent
        // HEIC thumbnails decode off the UI thread through the card image provider, cropped to the card
        // with the corners cut round. Qt asks the provider for the size in device pixels, so the texture
        // is drawn at one texel a pixel (a larger one scaled down without mipmaps would alias).
        source: root.surface.imageUrl.length > 0 && width > 0 && height > 0
                ? CardImages.roundedUrl(root.surface.imageUrl, root.cornerRadius * Screen.devicePixelRatio) : ""
        asynchronous: true
        sourceSize: Qt.size(Math.ceil(width), Math.ceil(height))
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity {
            enabled: root.surface.fadesIn
            NumberAnimation { duration: 300; easing.type: Easing.InQuad }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(parent.height, titleText.implicitHeight + 28)
        // Rounded like the card (the fade is clear at its top corners).
        radius: Math.min(root.cornerRadius, height / 2)
        visible: root.title.length > 0
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.55) }
        }
    }

    Text {
        id: titleText
        objectName: "catalogCardTitle"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "white"
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    // The hairline light border inside the edge.
    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
}
