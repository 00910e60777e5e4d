import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// The preview's inline controls: play/pause, the elapsed time, the scrubber and the time still to play.
Rectangle {
    id: bar
    required property EditorPlayerControls controls
    objectName: "editorPlayerControls"
    readonly property bool hovered: barHover.hovered
    implicitHeight: 32
    radius: 8
    color: Qt.rgba(0, 0, 0, 0.55)

    // A click on the bar between its controls does not reach the picture's play/pause tap.
    MouseArea { anchors.fill: parent }
    HoverHandler { id: barHover }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 10
        spacing: 8

        ToolButton {
            objectName: "editorPlayPauseButton"
            Layout.preferredWidth: 28
            Layout.fillHeight: true
            Accessible.name: bar.controls.playHelp
            ToolTip.visible: hovered
            ToolTip.text: bar.controls.playHelp
            contentItem: SymbolImage { name: bar.controls.playSymbol; color: "white"; size: 13 }
            background: null
            onClicked: bar.controls.togglePlayback()
        }
        Text {
            objectName: "editorElapsedTime"
            text: bar.controls.elapsedText
            color: "white"
            font.family: Theme.monospacedFont.family
            font.pixelSize: 11
        }
        Slider {
            id: scrubber
            objectName: "editorScrubber"
            Layout.fillWidth: true
            Layout.fillHeight: true
            from: 0
            to: 1
            value: bar.controls.progress
            live: true
            onPressedChanged: pressed ? bar.controls.beginScrub() : bar.controls.endScrub()
            onMoved: bar.controls.scrub(value)
            background: Rectangle {
                x: scrubber.leftPadding
                y: scrubber.topPadding + (scrubber.availableHeight - height) / 2
                implicitWidth: 120
                implicitHeight: 4
                width: scrubber.availableWidth
                height: 4
                radius: 2
                color: Qt.rgba(1, 1, 1, 0.3)
                Rectangle {
                    width: scrubber.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: "white"
                }
            }
            handle: Rectangle {
                x: scrubber.leftPadding + scrubber.visualPosition * (scrubber.availableWidth - width)
                y: scrubber.topPadding + (scrubber.availableHeight - height) / 2
                implicitWidth: 12
                implicitHeight: 12
                radius: 6
                color: "white"
                scale: scrubber.pressed ? 1.2 : 1
            }
        }
        Text {
            objectName: "editorRemainingTime"
            text: bar.controls.remainingText
            color: "white"
            font.family: Theme.monospacedFont.family
            font.pixelSize: 11
        }
    }
}
