import QtQuick
import QtQuick.Controls
import Tovrani.Core

// The toolbar's button look: plain, 28 points high, a rounded hover fill that lightens in the dark
// appearance and darkens in the light one. The label is `contentItem` (text by default).
AbstractButton {
    id: button

    // Kept for a pressed look; nothing sets it while the pointer is only pressed.
    property bool mouseDown: false

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 28
    leftPadding: 10
    rightPadding: 10
    bottomPadding: 1
    hoverEnabled: true
    // Tab reaches it; a click leaves the keyboard focus where it was.
    focusPolicy: Qt.TabFocus
    font.pixelSize: 13

    contentItem: Text {
        text: button.text
        font: button.font
        color: Theme.labelColor
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
    }

    FocusRing { targetRadius: 6 }
    // Return and Enter press it as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        objectName: "toolbarButtonFill"
        radius: 6
        color: Theme.selectedContentBackgroundColor
        opacity: button.mouseDown ? (Theme.isDark ? 0.16 : 0.75)
                                  : button.hovered ? (Theme.isDark ? 0.08 : 0.4) : 0
    }
}
