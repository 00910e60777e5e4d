import QtQuick
import Qt5Compat.GraphicalEffects
import Lumaveil.UI
import Tovrani.Core

// A framed thumbnail: the content (the children) fills the size the parent gives, clipped to a rounded
// rectangle with a hairline light border inside its edge, optionally casting a soft shadow
// (black 0.2, radius 4, 5 points down).
Item {
    id: root

    property real cornerRadius: 8
    property bool shadow: false
    default property alias content: contentHolder.data

    RectangularGlow {
        objectName: "cardThumbnailShadow"
        visible: root.shadow
        anchors.fill: frame
        anchors.topMargin: 5
        anchors.bottomMargin: -5
        glowRadius: 4
        spread: 0
        cornerRadius: root.cornerRadius + glowRadius
        color: Qt.rgba(0, 0, 0, 0.2)
    }

    Item {
        id: frame
        objectName: "cardThumbnailFrame"
        anchors.fill: parent
        layer.enabled: root.cornerRadius > 0
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: frame.width; height: frame.height; radius: root.cornerRadius }
        }
        clip: root.cornerRadius <= 0

        Item {
            id: contentHolder
            anchors.fill: parent
        }
    }

    // White in the lighten blend at 0.12 is white at 0.12.
    Rectangle {
        objectName: "cardThumbnailBorder"
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
}
