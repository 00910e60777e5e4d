import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

// The quick look card: a large rounded card playing the item's preview clip (a shimmering placeholder
// until one is known), with a title bar holding the close button, the title and a play/pause control.
Item {
    id: root
    objectName: "libraryQuickLook"

    required property LibraryQuickLookModel model
    signal dismiss()

    readonly property size cardSize: model.cardSize(width, height)

    Item {
        id: card
        objectName: "libraryQuickLookCard"
        width: root.cardSize.width
        height: root.cardSize.height
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -25

        RectangularGlow {
            anchors.fill: parent
            anchors.topMargin: 30
            anchors.bottomMargin: -30
            glowRadius: 60
            cornerRadius: 16 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.5)
            spread: 0
        }

        Item {
            id: content
            anchors.fill: parent
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: content.width; height: content.height; radius: 16 }
            }

            // An opaque base: nothing of the page shows through the card.
            Rectangle {
                anchors.fill: parent
                color: Theme.windowBackgroundColor
            }

            Shimmer {
                objectName: "libraryQuickLookPlaceholder"
                anchors.fill: parent
                visible: root.model.previewKind === "none"
                active: visible
                bandWidth: 0.75
                Rectangle {
                    anchors.fill: parent
                    color: CardImages.placeholderColor(Theme.isDark)
                }
            }

            // A new source is a new player.
            Loader {
                id: playerLoader
                anchors.fill: parent
                active: root.model.previewKind !== "none"
                property string key: root.model.previewKey
                onKeyChanged: { active = false; active = root.model.previewKind !== "none" }
                sourceComponent: QuickLookPlayer {
                    objectName: "libraryQuickLookPlayer"
                    url: root.model.previewUrl
                    recordName: root.model.previewRecordName
                }
            }

            // The title bar.
            Rectangle {
                id: titleBar
                objectName: "libraryQuickLookTitleBar"
                anchors { top: parent.top; left: parent.left; right: parent.right }
                height: 34
                // Dark and translucent, so the white title reads over any frame of the clip.
                color: Qt.rgba(0, 0, 0, 0.35)
                Row {
                    anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                    spacing: 10
                    Rectangle {
                        objectName: "libraryQuickLookClose"
                        width: 22
                        height: 22
                        radius: 11
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.35)
                        Icon {
                            anchors.centerIn: parent
                            name: "xmark"
                            size: 10
                            color: Theme.secondaryLabelColor
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: root.dismiss()
                        }
                    }
                    Text {
                        objectName: "libraryQuickLookTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: titleBar.width - 120
                        text: root.model.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
                // The player's inline control: play and pause.
                Rectangle {
                    objectName: "libraryQuickLookPlayPause"
                    visible: playerLoader.item !== null && playerLoader.item.hasPlayer
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    width: 22
                    height: 22
                    radius: 11
                    color: Qt.rgba(0.5, 0.5, 0.5, 0.35)
                    Icon {
                        anchors.centerIn: parent
                        name: playerLoader.item && playerLoader.item.isPlaying ? "pause.fill" : "play.fill"
                        size: 10
                        color: "white"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: playerLoader.item.togglePlayback()
                    }
                }
                Rectangle {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: 1
                    color: Theme.separatorColor
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: "transparent"
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, 0.25)
        }
    }
}
