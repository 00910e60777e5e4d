import QtQuick
import QtQuick.Controls
import Tovrani.Core

// A modal sheet over the whole window: centred across it and, below the window's title bar, in the
// height left, never taller than that room (a sheet whose content is taller lets it scroll). So every
// sheet lies between the title bar and the window's bottom at any size and scale.
Popup {
    id: sheet

    // The room kept from the title bar and from the window's edges.
    property real edgeMargin: Theme.spacing
    // The title bar's height over the window (0 in a window without one).
    readonly property real titleBarHeight: parent ? parent.SafeArea.top : 0
    readonly property real roomHeight: Math.max(0, (parent ? parent.height : 0) - titleBarHeight - 2 * edgeMargin)

    parent: Overlay.overlay
    modal: true
    focus: true
    x: Math.round(((parent ? parent.width : 0) - width) / 2)
    y: Math.round(titleBarHeight + edgeMargin + Math.max(0, (roomHeight - height) / 2))
    height: Math.min(implicitHeight, roomHeight)
    // Never pushed up over the title bar (a Popup moves itself inside the window's margins).
    topMargin: titleBarHeight + edgeMargin
    bottomMargin: edgeMargin
    leftMargin: edgeMargin
    rightMargin: edgeMargin
}
