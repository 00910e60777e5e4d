import QtQuick

// A trim handle: reports the pointer's x in its parent while dragged.
Rectangle {
    id: handle
    signal moved(real px)
    width: 12
    height: parent.height
    radius: 3
    color: "#ffd60a"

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
}
