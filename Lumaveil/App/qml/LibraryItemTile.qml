import QtQuick
import QtQuick.Controls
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

    readonly property real thumbnailHeight: width / 1.6

    // Until the thumbnail is known: the placeholder, shimmering; no menu, no badge.
    Shimmer {
        objectName: "libraryTilePlaceholder"
        visible: !tileModel.hasThumbnail
        active: visible
        bandWidth: 0.75
        width: root.width
        height: root.width * 9 / 16
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: Theme.isDark, CardImages.placeholderColor(Theme.isDark)
        }
    }

    Item {
        id: card
        objectName: "libraryTileCard"
        visible: tileModel.hasThumbnail
        width: root.width
        height: root.thumbnailHeight + 24

        CardImageThumbnailView {
            id: thumbnail
            width: parent.width
            height: root.thumbnailHeight
            cornerRadius: 6
            shadow: true
            image: tileModel.thumbnailUrl
        }

        // Selected: a black ring inside and the accent border; hovered: a 30 % black veil.
        Rectangle {
            objectName: "libraryTileSelectionRing"
            anchors.fill: thumbnail
            visible: root.isSelected
            radius: 7
            color: "transparent"
            border.width: 6
            border.color: "black"
        }
        Rectangle {
            objectName: "libraryTileHighlight"
            anchors.fill: thumbnail
            radius: 6
            color: Qt.rgba(0, 0, 0, root.isHovered ? 0.3 : 0)
            border.width: 3
            border.color: Qt.rgba(Theme.controlAccentColor.r, Theme.controlAccentColor.g, Theme.controlAccentColor.b, root.isSelected ? 1 : 0)
        }
        Icon {
            objectName: "libraryDownloadBadge"
            visible: tileModel.needsDownload
            anchors { right: thumbnail.right; bottom: thumbnail.bottom; margins: 4 }
            name: "arrow.down.circle.fill"
            size: 20
            color: "white"
            ToolTip.visible: badgeHover.hovered
            ToolTip.text: "Download"
            Accessible.name: "Download"
            HoverHandler { id: badgeHover }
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

    HoverHandler { id: hover }
    MouseArea {
        anchors.fill: parent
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
