import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// The trimming controls on the player card: a filmstrip with two handles that seek the picture while
// dragged or stepped with the arrow keys, and Cancel / Trim. The range is in the shown video's own
// timeline. Escape cancels.
Rectangle {
    id: bar
    required property EditorVideoItem video
    // Opened from the keyboard: the start handle takes the focus.
    property bool takesFocus: false
    // One of its controls has the keyboard focus from the keys (a click on a button takes the focus too,
    // but the keyboard is not in the bar then; the handles take it only from the keys).
    readonly property bool holdsFocus: playButton.visualFocus || startHandle.activeFocus || endHandle.activeFocus || cancelButton.visualFocus
        || okButton.visualFocus
    property real start: 0
    property real end: video.duration
    readonly property real minimumLength: Math.min(0.1, video.duration)
    objectName: "editorTrimBar"
    implicitHeight: 64
    radius: 10
    color: Qt.rgba(0, 0, 0, 0.72)

    function timeAt(x) { return Math.max(0, Math.min(video.duration, x / strip.width * video.duration)) }
    function xAt(t) { return video.duration > 0 ? t / video.duration * strip.width : 0 }

    function setStart(t) {
        bar.start = Math.max(0, Math.min(t, bar.end - bar.minimumLength))
        bar.video.seek(bar.start)
    }
    function setEnd(t) {
        bar.end = Math.min(bar.video.duration, Math.max(t, bar.start + bar.minimumLength))
        bar.video.seek(bar.end)
    }
    // Cancel or Trim; `finishing` tells whether the keyboard was in the bar.
    signal finishing(bool withFocus)
    function finish(confirmed) {
        bar.finishing(bar.holdsFocus)
        bar.video.finishTrimming(confirmed, bar.start, bar.end)
    }

    Keys.onEscapePressed: bar.finish(false)

    Component.onCompleted: {
        start = 0
        end = video.duration
        if (takesFocus)
            startHandle.forceActiveFocus(Qt.TabFocusReason)
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        ToolButton {
            id: playButton
            objectName: "editorTrimPlayButton"
            Layout.preferredWidth: 28
            Layout.fillHeight: true
            focusPolicy: Qt.TabFocus
            Accessible.name: bar.video.isPlaying ? qsTr("Pause") : qsTr("Play")
            contentItem: SymbolImage { name: bar.video.isPlaying ? "pause.fill" : "play.fill"; color: "white"; size: 14 }
            background: null
            onClicked: bar.video.togglePlayback()
            FocusRing { targetRadius: 6 }
        }

        Item {
            id: track
            Layout.fillWidth: true
            Layout.fillHeight: true

            EditorFilmstrip {
                id: strip
                objectName: "editorTrimFilmstrip"
                anchors.fill: parent
                anchors.topMargin: 4
                anchors.bottomMargin: 4
                editor: bar.video.editor
            }
            // The parts left out are dimmed.
            Rectangle { x: 0; y: strip.y; width: bar.xAt(bar.start); height: strip.height; color: Qt.rgba(0, 0, 0, 0.6) }
            Rectangle { x: bar.xAt(bar.end); y: strip.y; width: strip.width - x; height: strip.height; color: Qt.rgba(0, 0, 0, 0.6) }
            Rectangle {
                objectName: "editorTrimSelection"
                x: bar.xAt(bar.start)
                width: bar.xAt(bar.end) - x
                height: parent.height
                color: "transparent"
                border.color: "#ffd60a"
                border.width: 3
                radius: 4
            }
            Rectangle {
                objectName: "editorTrimPlayhead"
                x: bar.xAt(bar.video.position) - 1
                width: 2
                height: parent.height
                color: "white"
            }

            EditorTrimHandle {
                id: startHandle
                objectName: "editorTrimStartHandle"
                x: bar.xAt(bar.start) - width / 2
                Accessible.name: qsTr("Start")
                onMoved: px => bar.setStart(bar.timeAt(px))
                onStepped: seconds => bar.setStart(bar.start + seconds)
                onConfirmed: bar.finish(true)
            }
            EditorTrimHandle {
                id: endHandle
                objectName: "editorTrimEndHandle"
                x: bar.xAt(bar.end) - width / 2
                Accessible.name: qsTr("End")
                onMoved: px => bar.setEnd(bar.timeAt(px))
                onStepped: seconds => bar.setEnd(bar.end + seconds)
                onConfirmed: bar.finish(true)
            }
        }

        Button {
            id: cancelButton
            objectName: "editorTrimCancelButton"
            text: qsTr("Cancel")
            onClicked: bar.finish(false)
            FocusRing {}
        }
        Button {
            id: okButton
            objectName: "editorTrimOKButton"
            text: qsTr("Trim")
            highlighted: true
            onClicked: bar.finish(true)
            FocusRing {}
        }
    }
}
