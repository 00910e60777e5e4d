import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// The player card: the editor's preview at 16:9 on black with its inline controls, or its trimming
// controls while they are open.
Item {
    id: card
    required property EditorAssetViewModel model
    objectName: "editorPlayerCard"
    // The pointer is over the picture or its inline controls.
    readonly property bool isPointerOver: pictureHover.hovered || controlsBar.hovered
    // Trimming was asked for from the keyboard: its controls take the focus.
    property bool trimsFromKeys: false
    // The trimming controls closed while they held the keyboard focus.
    signal trimmingClosedWithFocus()

    RingShadow {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.33)
        radius: 8
        cornerRadius: 16
    }

    // Every video frame redraws the window, so the card draws no area twice that the picture or the
    // screen covers: the frame is the ring the screen leaves (reaching under the screen's round corners),
    // the screen is the bars beside the picture (each reaching far enough under it to hide its inner
    // corners), and black fills the picture's place only until the picture's first frame.
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 18
        border.color: Qt.rgba(0, 0, 0, 0.2)

        Item {
            id: screen
            readonly property real radius: 12
            readonly property real reach: 2 * radius
            anchors.fill: parent
            anchors.margins: 12
            clip: true

            component Bar: Rectangle {
                radius: screen.radius
                color: "black"
            }
            Bar {
                objectName: "editorScreenLeft"
                visible: preview.x > 0.5
                width: preview.x + screen.reach
                height: parent.height
            }
            Bar {
                objectName: "editorScreenRight"
                visible: parent.width - preview.x - preview.width > 0.5
                x: preview.x + preview.width - screen.reach
                width: parent.width - x
                height: parent.height
            }
            Bar {
                objectName: "editorScreenTop"
                visible: preview.y > 0.5
                width: parent.width
                height: preview.y + screen.reach
            }
            Bar {
                objectName: "editorScreenBottom"
                visible: parent.height - preview.y - preview.height > 0.5
                y: preview.y + preview.height - screen.reach
                width: parent.width
                height: parent.height - y
            }
            Bar {
                objectName: "editorScreenUnderPicture"
                visible: !preview.hasPicture
                x: preview.x
                y: preview.y
                width: preview.width
                height: preview.height
                // The whole screen shape while there are no bars to round its corners.
                radius: preview.x > 0.5 || preview.y > 0.5 ? 0 : screen.radius
            }

            EditorVideoItem {
                id: preview
                objectName: "editorVideoItem"
                editor: card.model.editor
                anchors.centerIn: parent
                width: Math.min(parent.width, parent.height * 16 / 9)
                height: width * 9 / 16

                TapHandler {
                    enabled: !preview.isTrimming
                    onTapped: preview.togglePlayback()
                }
                HoverHandler { id: pictureHover }
            }

            EditorPlayerControls {
                id: controls
                video: preview
            }
            // Shown while the pointer is over the picture, while paused and while scrubbing; the trimming
            // controls replace them.
            EditorPlayerControlsBar {
                id: controlsBar
                controls: controls
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                readonly property bool wanted: controls.isAvailable && (card.isPointerOver || !controls.isPlaying || controls.isScrubbing)
                opacity: wanted ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
                }
            }

            Loader {
                id: trimLoader
                objectName: "editorTrimBarLoader"
                active: preview.isTrimming
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                sourceComponent: EditorTrimBar { video: preview; takesFocus: card.trimsFromKeys }
                property bool heldFocus: false
                onLoaded: heldFocus = false
                onActiveChanged: if (!active && heldFocus) card.trimmingClosedWithFocus()
                Connections {
                    target: trimLoader.item
                    function onFinishing(withFocus) { trimLoader.heldFocus = withFocus }
                }
            }
        }
    }
}
