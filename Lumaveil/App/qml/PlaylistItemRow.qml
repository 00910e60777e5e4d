import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

// One row of a playlist's item list: thumbnail, title, running time and, when removable, a remove
// button shown while the pointer is over the row or the keyboard is on it (then the next Tab stop). The
// background shows selected, drop target or hovered, in that order of precedence. The 50-point margins
// on both sides are part of the hit area.
Item {
    id: root
    objectName: "playlistItemRow"

    required property string title
    required property url thumbnailUrl
    // Seconds; undefined or null: no running time.
    property var duration: undefined
    property bool isSelected: false
    property bool isDropTarget: false
    // Whether the row has a remove button (removeRequested() is emitted by it).
    property bool removable: false
    // The page's keyboard focus is on this row (its ring shows) or on its remove button.
    property bool isKeyboardCurrent: false
    readonly property bool isHovered: hover.hovered
    readonly property bool removeHasFocus: removeButton.activeFocus
    readonly property string runningTime: LibraryFormatter.optionalRunningTime(duration)

    signal tapped()
    signal doubleTapped()
    signal removeRequested()

    readonly property real sideMargin: 50
    implicitHeight: 70
    implicitWidth: 2 * sideMargin + 400

    // A handler rather than a MouseArea, so a drag handler of the page around the row still sees the press.
    TapHandler {
        objectName: "playlistItemRowTap"
        onTapped: root.tapped()
        onDoubleTapped: root.doubleTapped()
    }

    Item {
        id: content
        anchors { fill: parent; leftMargin: root.sideMargin; rightMargin: root.sideMargin }

        Rectangle {
            objectName: "playlistItemRowBackground"
            anchors.fill: parent
            radius: 8
            visible: root.isSelected || root.isDropTarget || root.isHovered
            // Selected: the emphasized selection material; drop target: accent 0.08; hovered: primary 0.06.
            color: root.isSelected ? (Theme.isDark, Theme.materialColor(VisualEffectView.Material.Selection, true, true))
                 : root.isDropTarget ? Qt.rgba(Theme.controlAccentColor.r, Theme.controlAccentColor.g, Theme.controlAccentColor.b, 0.08)
                 : Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.06)
            readonly property string highlight: root.isSelected ? "selected" : root.isDropTarget ? "dropTarget" : root.isHovered ? "hovered" : "none"
        }

        Item {
            id: thumbnailFrame
            x: 8
            width: 86.4
            height: 54
            anchors.verticalCenter: parent.verticalCenter

            CardThumbnailView {
                anchors.fill: parent
                cornerRadius: 5
                shadow: true

                Rectangle {
                    objectName: "playlistItemRowPlaceholder"
                    anchors.fill: parent
                    visible: shown.status !== Image.Ready
                    color: Theme.isDark, CardImages.placeholderColor(Theme.isDark)
                }
                // The previous thumbnail stays until the new one has loaded.
                Image {
                    id: shown
                    objectName: "playlistItemRowImage"
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    sourceSize: Qt.size(256, 160)
                }
                Image {
                    visible: false
                    asynchronous: true
                    sourceSize: shown.sourceSize
                    source: CardImages.url(root.thumbnailUrl)
                    onStatusChanged: if (status === Image.Ready) shown.source = source
                }
            }
        }

        Text {
            objectName: "playlistItemRowTitle"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: thumbnailFrame.right
            anchors.leftMargin: 15
            anchors.right: trailing.left
            anchors.rightMargin: 8
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: root.isSelected ? Font.DemiBold : Font.Normal
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: Theme.labelColor
        }

        Row {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            Text {
                objectName: "playlistItemRowDuration"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.runningTime.length > 0
                text: root.runningTime
                textFormat: Text.PlainText
                font.family: Theme.monospacedFont.family
                font.pixelSize: 12
                color: Theme.secondaryLabelColor
                rightPadding: 12
            }
            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: root.removable ? removeButton.width + 16 : 16
                height: 16
                AbstractButton {
                    id: removeButton
                    objectName: "playlistItemRowRemove"
                    visible: root.removable
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    padding: 0
                    // A Tab stop only where it shows for the keyboard; a click leaves the focus where it was.
                    focusPolicy: root.isKeyboardCurrent ? Qt.TabFocus : Qt.NoFocus
                    Accessible.name: qsTr("Remove from Playlist")
                    contentItem: Icon {
                        name: "minus.circle.fill"
                        size: 16
                        color: Theme.redColor
                    }
                    background: null
                    opacity: root.isHovered || root.isKeyboardCurrent ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation { duration: 150; easing.type: Easing.InOutQuad }
                    }
                    onClicked: root.removeRequested()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    FocusRing { objectName: "playlistItemRowRemoveFocusRing"; targetRadius: 8 }
                }
            }
        }
    }

    // The keyboard's ring around the row (its remove button draws its own).
    FocusRing {
        objectName: "playlistItemRowFocusRing"
        target: content
        targetRadius: 8
        active: root.isKeyboardCurrent && !removeButton.activeFocus
    }

    HoverHandler { id: hover }
}
