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

    // Until the thumbnail is known: the placeholder, shimmering; no menu, no badge. Made only while a
    // lookup is outstanding on screen: a stored item's thumbnail is known as soon as its tile shows.
    Loader {
        active: !tileModel.hasThumbnail && tileModel.onScreen
        width: root.width
        height: root.width * 9 / 16
        sourceComponent: Shimmer {
            objectName: "libraryTilePlaceholder"
            bandWidth: 0.75
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: Theme.isDark, CardImages.placeholderColor(Theme.isDark)
            }
        }
    }

    Item {
        id: card
        objectName: "libraryTileCard"
        visible: tileModel.hasThumbnail
        width: root.width
        height: root.thumbnailHeight + 24

        // The framed thumbnail: a soft shadow (black 0.2, blurred over 4 points, 5 points down), the placeholder colour
        // until the image is decoded, the image cropped to fill and rounded by one shader that reads the
        // image's own texture (no layer per tile), and a hairline light border.
        Item {
            id: thumbnail
            width: parent.width
            height: root.thumbnailHeight

            // One nine-patch image shared by every tile: drawn in one batch.
            BorderImage {
                readonly property int margin: 8
                anchors { fill: parent; leftMargin: -margin; rightMargin: -margin; topMargin: 5 - margin; bottomMargin: -5 - margin }
                border { left: 14; right: 14; top: 14; bottom: 14 }
                source: root.page ? root.page.tileShadowSource() : ""
            }
            Rectangle {
                anchors.fill: parent
                radius: 6
                visible: image.status !== Image.Ready
                color: Theme.isDark, CardImages.placeholderColor(Theme.isDark)
            }
            Image {
                id: image
                objectName: "libraryTileImage"
                anchors.fill: parent
                visible: false
                asynchronous: true
                cache: false
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio), Math.ceil(height * Screen.devicePixelRatio))
                source: tileModel.hasThumbnail ? CardImages.url(tileModel.thumbnailUrl) : ""
            }
            ShaderEffect {
                anchors.fill: parent
                visible: image.status === Image.Ready
                readonly property real imageWidth: Math.max(1, image.implicitWidth)
                readonly property real imageHeight: Math.max(1, image.implicitHeight)
                // Filling the frame: the share of the image's width and height that shows, centred.
                readonly property real fill: Math.max(width / imageWidth, height / imageHeight)
                readonly property real shownWidth: Math.min(1, width / (imageWidth * fill))
                readonly property real shownHeight: Math.min(1, height / (imageHeight * fill))
                property var source: image
                property size size: Qt.size(width, height)
                property real radius: 6
                property rect crop: Qt.rect((1 - shownWidth) / 2, (1 - shownHeight) / 2, shownWidth, shownHeight)
                fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/App/shaders/libraryThumbnail.frag.qsb"
            }
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: "transparent"
                border.width: 0.5
                border.color: Qt.rgba(1, 1, 1, 0.12)
            }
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
        Loader {
            active: tileModel.needsDownload
            anchors { right: thumbnail.right; bottom: thumbnail.bottom; margins: 4 }
            sourceComponent: Icon {
                objectName: "libraryDownloadBadge"
                name: "arrow.down.circle.fill"
                size: 20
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
