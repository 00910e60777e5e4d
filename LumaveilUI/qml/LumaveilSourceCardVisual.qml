import QtQuick
import Qt5Compat.GraphicalEffects
import Lumaveil.UI
import Tovrani.Core

// The artwork of one lumaveil as a rounded card (radius 14): the thumbnail filling it, else the flat
// placeholder colour, shimmering while `isLoading`; a hairline light border on top; the title is the
// accessible name.
Item {
    id: root

    property string title
    // A local file URL; empty for none.
    property url thumbnail
    property bool isLoading: false
    readonly property bool hasThumbnail: image.status === Image.Ready

    Accessible.name: title

    Item {
        id: clipped
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: clipped.width; height: clipped.height; radius: 14 }
        }

        Shimmer {
            objectName: "sourceCardPlaceholder"
            anchors.fill: parent
            visible: !root.hasThumbnail
            active: root.isLoading && visible
            bandWidth: 0.75
            mode: ShimmerState.Mask
            Rectangle {
                width: parent.width
                height: parent.height
                color: Theme.isDark, CardImages.placeholderColor(Theme.isDark)
            }
        }
        Image {
            id: image
            objectName: "sourceCardImage"
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: false
            sourceSize: Qt.size(Math.ceil(root.width * Screen.devicePixelRatio), Math.ceil(root.height * Screen.devicePixelRatio))
            source: CardImages.url(root.thumbnail)
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
    }

    Rectangle {
        objectName: "sourceCardBorder"
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.147059)
    }
}
