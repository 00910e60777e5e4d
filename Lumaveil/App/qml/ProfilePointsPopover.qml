// The popover that shows the points explanation under a header control.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Popup {
    id: popover
    property var tierRows: []
    padding: 14
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    // Takes the keyboard focus while open, so Escape closes it.
    focus: true
    background: Rectangle {
        radius: 10
        color: Theme.controlBackgroundColor
        border.width: 1
        border.color: Theme.separatorColor
    }
    contentItem: ProfilePointsInfo {
        tierRows: popover.tierRows
    }
}
