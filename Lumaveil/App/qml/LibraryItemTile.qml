import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

// One tile of the Library grid: the thumbnail card with its title (a shimmering placeholder until the
// thumbnail is known), the selection ring and accent border, the hover veil, the download badge and the
// item's context menu.
Item {
    id: root
    objectName: "libraryTile_" + itemId

    required property LibraryPageModel page
    required property string itemId
    required property string title
    required property string kind
    required property bool isSelected
    required property bool isInMultiSelection
    required property bool isDimmed
    readonly property alias tile: tileModel
    readonly property bool isHovered: hover.hovered
    // The margin around the drawn tile inside the item (a grid cell's half gap); clicks and hover count
    // only inside it.
    property real inset: 0

    signal clicked(int modifiers)
    signal contextMenuRequested()

    opacity: isDimmed ? 0.4 : 1
    Behavior on opacity {
        NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
    }

    LibraryTileModel {
        id: tileModel
        page: root.page
        itemId: root.itemId
        kind: root.kind
        onScreen: root.visible && root.Window.window !== null
    }

    readonly property real tileWidth: width - 2 * inset
    readonly property real thumbnailHeight: tileWidth / 1.6

    // Until the thumbnail is known: the placeholder, shimmering; no menu, no badge. Made only while a
    // lookup is outstanding on screen (or found none): a stored item's thumbnail is known as soon as its
    // tile shows, so its tile never makes one.
    Loader {
        active: tileModel.awaitingThumbnail && tileModel.onScreen
        x: root.inset
        y: root.inset
        width: root.tileWidth
        height: root.tileWidth * 9 / 16
        sourceComponent: Shimmer {
            objectName: "libraryTilePlaceholder"
            bandWidth: 0.75
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: CardImages.placeholderColor(Theme.isDark)
            }
        }
    }

    Item {
        id: card
        objectName: "libraryTileCard"
        visible: tileModel.hasThumbnail
        x: root.inset
        y: root.inset
        width: root.tileWidth
        height: root.thumbnailHeight + 24
        // Over the drawn tile only (not the gap around it).
        HoverHandler { id: hover }

        // The framed thumbnail: a soft shadow (black 0.2, blurred over 4 points, 5 points down), the placeholder colour
        // until the image is ready, then the image as the provider makes it off the UI thread (cropped to fill,
        // rounded, the hairline border drawn in). The shadow's ring and the image's corners are the only blended
        // pixels; the image's inside is drawn opaque, and every tile's nodes batch together.
        Item {
            id: thumbnail
            width: parent.width
            height: root.thumbnailHeight

            LibraryTileNinePatch {
                x: -8
                y: -3
                width: parent.width + 16
                height: parent.height + 16
                border: 14
                sourceBorder: 14
                hollow: true
            }
            Rectangle {
                anchors.fill: parent
                radius: 6
                visible: image.status !== Image.Ready
                color: CardImages.placeholderColor(Theme.isDark)
            }
            Image {
                id: image
                objectName: "libraryTileImage"
                anchors.fill: parent
                visible: false
                asynchronous: true
                cache: true
                sourceSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
                source: tileModel.hasThumbnail && width > 0 ? tileModel.imageSource(Screen.devicePixelRatio) : ""
            }
            LibraryTileNinePatch {
                anchors.fill: parent
                visible: image.status === Image.Ready
                border: 6
                source: image
            }
        }

        // Selected: a black ring inside and the accent border; hovered: a 30 % black veil. Made only while shown.
        Loader {
            anchors.fill: thumbnail
            active: root.isSelected || root.isHovered
            sourceComponent: Item {
                Rectangle {
                    objectName: "libraryTileSelectionRing"
                    anchors.fill: parent
                    visible: root.isSelected
                    radius: 7
                    color: "transparent"
                    border.width: 6
                    border.color: "black"
                }
                Rectangle {
                    objectName: "libraryTileHighlight"
                    anchors.fill: parent
                    radius: 6
                    color: Qt.rgba(0, 0, 0, root.isHovered ? 0.3 : 0)
                    border.width: 3
                    border.color: Qt.rgba(Theme.controlAccentColor.r, Theme.controlAccentColor.g, Theme.controlAccentColor.b, root.isSelected ? 1 : 0)
                }
            }
        }
        Loader {
            active: tileModel.needsDownload
            anchors { right: thumbnail.right; bottom: thumbnail.bottom; margins: 4 }
            sourceComponent: LibraryTileSymbol {
                objectName: "libraryDownloadBadge"
                name: "arrow.down.circle.fill"
                width: 20
                height: 20
                color: "white"
                ToolTip.visible: badgeHover.hovered
                ToolTip.text: "Download"
                Accessible.name: "Download"
                HoverHandler { id: badgeHover }
            }
        }

        Text {
            objectName: "libraryTileTitle"
            anchors { top: thumbnail.bottom; topMargin: 6; left: parent.left; right: parent.right }
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 12
            color: Theme.labelColor
        }
    }

    MouseArea {
        anchors { fill: parent; margins: root.inset }
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                if (tileModel.hasThumbnail)
                    root.contextMenuRequested()
            } else {
                root.clicked(mouse.modifiers)
            }
        }
    }
}
