import QtQuick
import Tovrani.Core

// The keyboard-focus ring every focusable view draws: an accent outline just outside `target` while it
// holds the keyboard focus. A control shows it only for focus that came from the keyboard
// (`visualFocus`); a plain item, which takes focus only from Tab or the arrows, whenever it has focus.
// Place it as a child or a sibling of the target; it takes no input.
Rectangle {
    id: ring
    objectName: "focusRing"

    property Item target: parent
    // The target's corner radius; the ring follows it outside.
    property real targetRadius: Theme.cornerRadius
    // How far the ring stands off the target's edge (negative: inside it, for targets at a clip edge).
    property real offset: 1

    // Whether the ring shows; a view that draws it for a part of itself (a list's current row) sets it.
    property bool active: target !== null
        && (target.visualFocus !== undefined ? target.visualFocus : target.activeFocus)

    anchors.fill: target
    anchors.margins: -(offset + border.width)
    z: 1000
    visible: active
    color: "transparent"
    radius: Math.max(0, targetRadius + offset + border.width)
    antialiasing: true
    border.width: 3
    // The accent, strong enough on either background.
    border.color: Theme.isDark ? Qt.rgba(Qt.lighter(Theme.controlAccentColor, 1.25).r, Qt.lighter(Theme.controlAccentColor, 1.25).g,
                                         Qt.lighter(Theme.controlAccentColor, 1.25).b, 0.85)
                               : Qt.rgba(Theme.controlAccentColor.r, Theme.controlAccentColor.g, Theme.controlAccentColor.b, 0.7)
}
