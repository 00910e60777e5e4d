import QtQuick
import Lumaveil.UI
import Tovrani.Core

// A small card: the thumbnail of `thumbnailUrl` (aspect 1.6, shadowed), the caller's `overlay` above it
// (it reads `isHovered` from its Loader), and a one-line caption 18 points high. The thumbnail loads
// while the card is shown; a load cut short by the card going away starts again when it comes back.
Item {
    id: root

    property url thumbnailUrl
    property string title
    property real cornerRadius: 8
    property Component overlay
    readonly property bool isHovered: hover.hovered
    // Shown in a window: only then does the thumbnail load.
    readonly property bool hasAppeared: visible && Window.window !== null
    readonly property alias thumbnail: thumbnail

    implicitWidth: 200
    implicitHeight: column.implicitHeight

    HoverHandler { id: hover }

    Column {
        id: column
        width: root.width
        spacing: 5

        Item {
            objectName: "cardItemThumbnail"
            width: parent.width
            height: width / 1.6

            CardImageThumbnailView {
                id: thumbnail
                anchors.fill: parent
                cornerRadius: root.cornerRadius
                shadow: true
                blur: false
                image: root.hasAppeared || hasImage ? root.thumbnailUrl : ""
            }
            Loader {
                anchors.fill: parent
                sourceComponent: root.overlay
                property bool isHovered: root.isHovered
            }
        }

        Text {
            objectName: "cardItemTitle"
            width: parent.width
            height: 18
            verticalAlignment: Text.AlignTop
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: root.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.labelColor
        }
    }
}
