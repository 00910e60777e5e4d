import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

// One tile of the Library grid: the thumbnail card with its title (a shimmering placeholder until the
// thumbnail is known), the selection ring and accent border, the hover veil, the download badge and the
// item's context menu. The surface draws the card itself and takes the pointer; the title is a Text;
// the rest is made only while it shows.
LibraryTileSurface {
    id: root
    objectName: "libraryTile_" + itemId

    required itemId
    required kind
    required property string title
    required isSelected
    required property bool isInMultiSelection

    // The grid is the Tab stop (its ring on the current tile): the current tile keeps the grid's focus
    // only while the keyboard is in the grid, so Tab into the grid lands on the grid however it was left.
    onFocusChanged: if (focus && !activeFocus) focus = false
    onActiveFocusChanged: if (!activeFocus) focus = false

    placeholderColor: CardImages.placeholderColor(Theme.isDark)
    image: image

    // Dimmed (quick look on another item): 0.4 opaque, eased in and out over the theme's quick duration.
    required isDimmed

    // Until the thumbnail is known: the placeholder, shimmering; no menu, no badge. Made only while a
    // lookup is outstanding on screen (or found none): a stored item's thumbnail is known as soon as its
    // tile shows, so its tile never makes one.
    Loader {
        active: root.tile.awaitingThumbnail && root.tile.onScreen
        sourceComponent: Shimmer {
            objectName: "libraryTilePlaceholder"
            x: root.inset
            y: root.inset
            width: root.tileWidth
            height: root.tileWidth * 9 / 16
            bandWidth: 0.75
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: CardImages.placeholderColor(Theme.isDark)
            }
        }
    }

    // The thumbnail as the provider makes it off the UI thread (cropped to fill, rounded, the hairline
    // border drawn in); the surface draws its texture.
    Image {
        id: image
        objectName: "libraryTileImage"
        x: root.inset
        y: root.inset
        width: root.tileWidth
        height: root.thumbnailHeight
        visible: false
        asynchronous: true
        cache: true
        sourceSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
        source: root.tile.hasThumbnail && width > 0 ? root.tile.imageSource(Screen.devicePixelRatio) : ""
    }

    // The download badge's tooltip and name, made only while the pointer is over the badge (the surface
    // draws the badge).
    Loader {
        active: root.isBadgeHovered
        sourceComponent: Item {
            objectName: "libraryDownloadBadge"
            x: root.badgeRect.x
            y: root.badgeRect.y
            width: root.badgeRect.width
            height: root.badgeRect.height
            // Once the item is in the window (a popup needs one).
            ToolTip.visible: Window.window !== null
            ToolTip.text: "Download"
            Accessible.name: "Download"
        }
    }

    Text {
        objectName: "libraryTileTitle"
        x: root.inset
        y: root.inset + root.thumbnailHeight + 6
        width: root.tileWidth
        visible: root.tile.hasThumbnail
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 12
        color: Theme.labelColor
    }
}
