import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// The trimming controls on the player card: a filmstrip with two handles that seek the picture while
// dragged, and Cancel / Trim. The range is in the shown video's own timeline.
Rectangle {
    id: bar
    required property EditorVideoItem video
    property real start: 0
    property real end: video.duration
    readonly property real minimumLength: Math.min(0.1, video.duration)
    objectName: "editorTrimBar"
    implicitHeight: 64
    radius: 10
    color: Qt.rgba(0, 0, 0, 0.72)

    function timeAt(x) { return Math.max(0, Math.min(video.duration, x / strip.width * video.duration)) }
    function xAt(t) { return video.duration > 0 ? t / video.duration * strip.width : 0 }

    Component.onCompleted: { start = 0; end = video.duration }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        ToolButton {
            objectName: "editorTrimPlayButton"
            Layout.preferredWidth: 28
            Layout.fillHeight: true
            Accessible.name: bar.video.isPlaying ? qsTr("Pause") : qsTr("Play")
            contentItem: SymbolImage { name: bar.video.isPlaying ? "pause.fill" : "play.fill"; color: "white"; size: 14 }
            background: null
            onClicked: bar.video.togglePlayback()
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
                objectName: "editorTrimStartHandle"
                x: bar.xAt(bar.start) - width / 2
                onMoved: px => {
                    bar.start = Math.min(bar.timeAt(px), bar.end - bar.minimumLength)
                    bar.video.seek(bar.start)
                }
            }
            EditorTrimHandle {
                objectName: "editorTrimEndHandle"
                x: bar.xAt(bar.end) - width / 2
                onMoved: px => {
                    bar.end = Math.max(bar.timeAt(px), bar.start + bar.minimumLength)
                    bar.video.seek(bar.end)
                }
            }
        }

        Button {
            objectName: "editorTrimCancelButton"
            text: qsTr("Cancel")
            onClicked: bar.video.finishTrimming(false, bar.start, bar.end)
        }
        Button {
            objectName: "editorTrimOKButton"
            text: qsTr("Trim")
            highlighted: true
            onClicked: bar.video.finishTrimming(true, bar.start, bar.end)
        }
    }
}
