import QtQuick
import Tovrani.Core

// A trim handle: reports the pointer's x in its parent while dragged. Tab reaches it: Left and Right
// step it by a tenth of a second, with Shift by a second; Return confirms the trim.
Rectangle {
    id: handle
    signal moved(real px)
    signal stepped(real seconds)
    signal confirmed()
    width: 12
    height: parent.height
    radius: 3
    color: "#ffd60a"
    activeFocusOnTab: true

    readonly property real smallStep: 0.1
    readonly property real largeStep: 1.0
    function step(event, direction) {
        handle.stepped(direction * (event.modifiers & Qt.ShiftModifier ? largeStep : smallStep))
        event.accepted = true
    }
    Keys.onLeftPressed: event => step(event, -1)
    Keys.onRightPressed: event => step(event, 1)
    Keys.onReturnPressed: handle.confirmed()
    Keys.onEnterPressed: handle.confirmed()

    Rectangle { anchors.centerIn: parent; width: 2; height: parent.height * 0.4; radius: 1; color: Qt.rgba(0, 0, 0, 0.5) }

    MouseArea {
        anchors.fill: parent
        anchors.margins: -6
        cursorShape: Qt.SizeHorCursor
        preventStealing: true
        onPositionChanged: mouse => {
            if (pressed)
                handle.moved(mapToItem(handle.parent, mouse.x, mouse.y).x)
        }
    }

    FocusRing { targetRadius: 3; offset: 2 }
}
