import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

// The tile of one playlist in the playlists grid: square artwork with a hover scrim, a favourite star
// and a play control (a menu of displays when several play individually), the name and the item count.
// A click anywhere on the tile emits tapped().
Item {
    id: root
    objectName: "playlistCard"

    // The playlist's id (the model finds it in the playlist manager's list).
    property alias playlistId: cardModel.playlistId
    readonly property alias model: cardModel
    readonly property bool isHovered: tileHover.hovered
    // The card the keyboard is on (its grid, or its Play control, has the focus): Play shows as on hover.
    property bool isKeyboardCurrent: false
    // Whether Tab stops at the Play control (the grid's current card only).
    property bool playTakesTab: false
    readonly property bool playHasFocus: playOverlay.activeFocus
    readonly property alias artwork: artwork
    readonly property bool showsPlay: isHovered || isKeyboardCurrent || playHasFocus
    signal tapped()

    implicitWidth: 160
    implicitHeight: column.implicitHeight

    PlaylistCardModel {
        id: cardModel
        onScreen: root.visible && root.Window.window !== null
    }

    // The whole tile, gaps included, is the hit area; the play control above it takes its own clicks.
    MouseArea {
        objectName: "playlistCardTap"
        anchors.fill: parent
        onClicked: root.tapped()
    }

    Column {
        id: column
        width: parent.width
        spacing: 5

        Item {
            id: artwork
            objectName: "playlistCardArtwork"
            width: parent.width
            height: width

            CardThumbnailView {
                id: thumbnail
                anchors.fill: parent
                cornerRadius: 10
                shadow: true

                Rectangle {
                    objectName: "playlistCardPlaceholder"
                    anchors.fill: parent
                    visible: !cardModel.isFavoritesPlaylist && shown.status !== Image.Ready
                    color: CardImages.placeholderColor(Theme.isDark)
                }
                // The artwork shown; a new one replaces it only once it has loaded (no flash of the
                // placeholder), and it is cleared only when the playlist has none.
                Image {
                    id: shown
                    objectName: "playlistCardImage"
                    anchors.fill: parent
                    visible: !cardModel.isFavoritesPlaylist
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    sourceSize: Qt.size(512, 512)
                }
                Image {
                    id: incoming
                    visible: false
                    asynchronous: true
                    sourceSize: shown.sourceSize
                    source: cardModel.isFavoritesPlaylist ? "" : CardImages.url(cardModel.image)
                    onStatusChanged: if (status === Image.Ready) shown.source = source
                }
                Connections {
                    target: cardModel
                    function onImageChanged() { if (cardModel.image.toString().length === 0) shown.source = "" }
                }
                FavoritesArtworkContent {
                    anchors.fill: parent
                    visible: cardModel.isFavoritesPlaylist
                }
            }

            Rectangle {
                objectName: "playlistCardScrim"
                anchors.fill: parent
                radius: 10
                color: "black"
                opacity: root.isHovered ? 0.25 : 0
                Behavior on opacity {
                    NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
                }
            }

            Icon {
                objectName: "playlistCardFavoriteBadge"
                visible: cardModel.isFavorite
                anchors { top: parent.top; right: parent.right; margins: 6 }
                name: "star.fill"
                size: 11
                color: "#ffcc00"
                layer.enabled: true
                layer.effect: DropShadow {
                    radius: 2
                    verticalOffset: 1
                    color: Qt.rgba(0, 0, 0, 0.4)
                }
            }

            Item {
                id: playOverlay
                objectName: "playlistCardPlayOverlay"
                width: 32
                height: 32
                anchors { right: parent.right; bottom: parent.bottom; margins: 10 }
                opacity: root.showsPlay ? 1 : 0
                scale: root.showsPlay ? 1 : 0.8
                activeFocusOnTab: root.playTakesTab
                Accessible.role: cardModel.showsDisplayMenu ? Accessible.ButtonMenu : Accessible.Button
                Accessible.name: qsTr("Play")
                function activate() {
                    if (cardModel.showsDisplayMenu)
                        displayMenu.popup(playOverlay, 0, playOverlay.height)
                    else
                        cardModel.play()
                }
                // Leaving, it gives up the grid's focus scope, so Tab into the grid lands on the grid.
                onActiveFocusChanged: if (!activeFocus) focus = false
                Keys.onSpacePressed: activate()
                Keys.onReturnPressed: activate()
                Keys.onEnterPressed: activate()
                // Shown from the moment it is asked for, so a Tab pressed while it fades in stops at it.
                visible: root.showsPlay || opacity > 0
                Behavior on opacity {
                    NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
                }
                Behavior on scale {
                    NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
                }

                // The face: play symbol on a translucent circle, brighter under the pointer.
                Rectangle {
                    id: face
                    anchors.fill: parent
                    radius: width / 2
                    color: Qt.rgba(0.5, 0.5, 0.5, 0.35)
                    layer.enabled: true
                    layer.effect: DropShadow {
                        radius: 4
                        verticalOffset: 2
                        color: Qt.rgba(0, 0, 0, 0.3)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: "white"
                        opacity: buttonHover.hovered ? 0.15 : 0
                    }
                    Icon {
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: 1
                        name: "play.fill"
                        size: 13
                        color: "white"
                    }
                }

                HoverHandler { id: buttonHover }
                MouseArea {
                    objectName: "playlistCardPlay"
                    anchors.fill: parent
                    enabled: playOverlay.visible
                    onClicked: playOverlay.activate()
                }
                FocusRing {
                    objectName: "playlistCardPlayFocusRing"
                    targetRadius: 16
                }

                ThemedMenu {
                    id: displayMenu
                    objectName: "playlistCardDisplayMenu"
                    Repeater {
                        model: cardModel.displays
                        ThemedMenuItem {
                            required property var modelData
                            objectName: "playlistCardDisplay_" + modelData.id
                            text: modelData.name.replace(/&/g, "&&")
                            onTriggered: cardModel.playOn(modelData.id)
                        }
                    }
                }
            }
        }

        Column {
            width: parent.width
            spacing: 1
            Text {
                objectName: "playlistCardName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                text: cardModel.name
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.labelColor
            }
            Text {
                objectName: "playlistCardCount"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                text: cardModel.countText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.secondaryLabelColor
            }
        }
    }

    HoverHandler { id: tileHover }
}
