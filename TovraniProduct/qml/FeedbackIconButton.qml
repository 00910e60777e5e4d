import QtQuick
import QtQuick.Controls
import Tovrani.Core

// A button that is only a symbol (close, remove a file, send). `text` is its accessible name. Tab reaches
// it and shows its ring; Space, Return and Enter press it; the pointer presses it without taking the
// keyboard's focus.
AbstractButton {
    id: button

    property string symbol
    property real symbolSize: 13
    property color symbolColor: Theme.secondaryLabelColor

    implicitWidth: Math.max(20, symbolSize + 6)
    implicitHeight: implicitWidth
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    display: AbstractButton.IconOnly
    Accessible.name: text

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: button.symbol
            size: button.symbolSize
            color: button.symbolColor
            opacity: button.enabled ? (button.down ? 0.7 : 1) : 0.5
        }
    }
    background: Rectangle {
        radius: width / 2
        color: Theme.labelColor
        opacity: button.hovered && button.enabled ? 0.08 : 0
    }

    FocusRing { targetRadius: button.width / 2 }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
