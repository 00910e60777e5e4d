import QtQuick
import Lumaveil.UI
import Tovrani.Core

// One artwork as a page background: enlarged, blurred and saturated over the page colour, darkened
// towards the top and bottom and washed sideways with the page colour. Takes no pointer input.
Item {
    id: root

    // The artwork's URL; empty: only the colour layers.
    property url image
    property real pictureOpacity: 1
    property real blurRadius: 40
    property real saturation: 1.4
    property real darkeningOpacity: 0.3
    readonly property var darkening: Atmosphere.darkening(darkeningOpacity)

    clip: true

    Rectangle { anchors.fill: parent; color: Atmosphere.baseColor }

    // Scaled to fill the area, then enlarged by 1.12 about its centre.
    Item {
        anchors.fill: parent
        visible: root.image.toString().length > 0
        opacity: root.pictureOpacity
        layer.enabled: visible && opacity < 1
        BlurredArtwork {
            id: picture
            objectName: "artworkPicture"
            width: Math.max(root.width, root.height * aspectRatio)
            height: Math.max(root.height, root.width / aspectRatio)
            anchors.centerIn: parent
            scale: 1.12
            source: root.image
            blurRadius: root.blurRadius
            saturation: root.saturation
        }
    }

    Rectangle {
        objectName: "artworkDarkening"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, root.darkening[0]) }
            GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, root.darkening[1]) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, root.darkening[2]) }
        }
    }
    Rectangle {
        objectName: "artworkSideShading"
        anchors.fill: parent
        id: sideShading
        readonly property color page: Atmosphere.baseColor
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(sideShading.page.r, sideShading.page.g, sideShading.page.b, 0.5) }
            GradientStop { position: 0.5; color: Qt.rgba(sideShading.page.r, sideShading.page.g, sideShading.page.b, 0) }
            GradientStop { position: 1; color: Qt.rgba(sideShading.page.r, sideShading.page.g, sideShading.page.b, 0.68) }
        }
    }
}
