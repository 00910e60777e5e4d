import QtQuick
import Tovrani.Core

// The edges and corners that resize a window that draws its own frame: a press hands the resize to the
// window manager. Absent while the window is maximised.
Item {
    id: edges

    required property WindowChrome chrome
    // How far into the window an edge reaches, and a corner along each side.
    property real thickness: 5
    property real corner: 14

    visible: chrome.clientDrawn && !chrome.maximized

    component Edge: MouseArea {
        required property int sides
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        onPressed: edges.chrome.startResize(sides)
    }

    Edge { sides: Qt.TopEdge; x: edges.corner; width: parent.width - 2 * edges.corner; height: edges.thickness; cursorShape: Qt.SizeVerCursor }
    Edge { sides: Qt.BottomEdge; x: edges.corner; y: parent.height - height; width: parent.width - 2 * edges.corner; height: edges.thickness; cursorShape: Qt.SizeVerCursor }
    Edge { sides: Qt.LeftEdge; y: edges.corner; width: edges.thickness; height: parent.height - 2 * edges.corner; cursorShape: Qt.SizeHorCursor }
    Edge { sides: Qt.RightEdge; x: parent.width - width; y: edges.corner; width: edges.thickness; height: parent.height - 2 * edges.corner; cursorShape: Qt.SizeHorCursor }
    Edge { sides: Qt.TopEdge | Qt.LeftEdge; width: edges.corner; height: edges.corner; cursorShape: Qt.SizeFDiagCursor }
    Edge { sides: Qt.TopEdge | Qt.RightEdge; x: parent.width - width; width: edges.corner; height: edges.corner; cursorShape: Qt.SizeBDiagCursor }
    Edge { sides: Qt.BottomEdge | Qt.LeftEdge; y: parent.height - height; width: edges.corner; height: edges.corner; cursorShape: Qt.SizeBDiagCursor }
    Edge { sides: Qt.BottomEdge | Qt.RightEdge; x: parent.width - width; y: parent.height - height; width: edges.corner; height: edges.corner; cursorShape: Qt.SizeFDiagCursor }

    // The frame's outline, which a desktop without shadows would otherwise not show.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Theme.separatorColor
    }
}
