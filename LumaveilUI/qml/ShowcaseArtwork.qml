import QtQuick
import Qt5Compat.GraphicalEffects
import Lumaveil.UI

// One rounded artwork tile of the showcase: the card's picture when its file can be read (filling the
// tile, or whole over a blurred copy of itself), else its colours as a diagonal gradient under its drawn
// pattern; optionally darkened towards the bottom; a hairline border and a soft drop shadow.
Item {
    id: root

    // A showcase card: {colors, pattern, imageURL, …}
    property var item: ({})
    property real cornerRadius: 16
    // 0 fill, 1 fit over a blurred background
    property int imageMode: 0
    property bool showsBottomGradient: false
    readonly property bool hasPicture: picture.status === Image.Ready

    component ColorAdjust: ShaderEffect {
        property real saturation: 1
        property real brightness: 0
        fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/colorAdjust.frag.qsb"
    }

    DropShadow {
        anchors.fill: tile
        source: tileMask
        color: Qt.rgba(0, 0, 0, 0.18)
        radius: 14
        samples: 29
        verticalOffset: 9
        transparentBorder: true
    }
    Rectangle { id: tileMask; anchors.fill: parent; radius: root.cornerRadius; visible: false }

    Item {
        id: tile
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: tile.width; height: tile.height; radius: root.cornerRadius }
        }

        // The drawn fallback, shown until (or unless) the picture arrives.
        ShowcasePattern {
            objectName: "showcaseArtworkFallback"
            anchors.fill: parent
            visible: !root.hasPicture
            colors: root.item.colors || []
            kind: root.item.pattern !== undefined ? root.item.pattern : 0
            patternOpacity: 0.75
        }

        // fitOverBackground: the picture blurred, enlarged and darkened behind it.
        BlurredArtwork {
            visible: root.hasPicture && root.imageMode === 1
            readonly property real aspect: picture.implicitHeight > 0 ? picture.implicitWidth / picture.implicitHeight : 1
            width: Math.max(parent.width, parent.height * aspect)
            height: Math.max(parent.height, parent.width / aspect)
            anchors.centerIn: parent
            scale: 1.12
            source: root.imageMode === 1 && root.item.imageURL ? "file://" + root.item.imageURL : ""
            blurRadius: 22
            saturation: 1.15
            layer.enabled: visible
            layer.effect: ColorAdjust { brightness: -0.14 }
        }
        Rectangle {
            anchors.fill: parent
            visible: root.hasPicture && root.imageMode === 1
            color: Qt.rgba(0, 0, 0, 0.18)
        }

        Image {
            id: picture
            objectName: "showcaseArtworkPicture"
            anchors.fill: parent
            source: root.item.imageURL ? Showcase.imageSource(root.item.imageURL) : ""
            asynchronous: true
            cache: false
            fillMode: root.imageMode === 1 ? Image.PreserveAspectFit : Image.PreserveAspectCrop
            visible: status === Image.Ready
            layer.enabled: visible
            layer.effect: ColorAdjust {
                saturation: root.imageMode === 1 ? 1.05 : 1.08
                brightness: root.imageMode === 1 ? 0 : -0.02
            }
        }

        Rectangle {
            objectName: "showcaseArtworkBottomGradient"
            visible: root.showsBottomGradient
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.5; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.52) }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.14)
    }
}
