// The ring drawn around a control that has the keyboard's focus: an accent outline a few points outside
// the control's edge, so it stays visible on accent-filled controls and on light and dark backgrounds.
// Put it inside the control; `shown` is usually the control's `visualFocus`.
import QtQuick
import Tovrani.Core

Rectangle {
    id: ring
    objectName: "keyboardFocusRing"

    property bool shown: false
    // The control's own corner radius; the ring follows it at its distance.
    property real controlRadius: 6
    property real gap: 3

    anchors.fill: parent
    anchors.margins: -(gap + border.width)
    radius: controlRadius + gap + border.width
    color: "transparent"
    border.width: 2
    border.color: Qt.alpha(Theme.controlAccentColor, Theme.isDark ? 0.9 : 0.75)
    visible: shown
    z: 100
}
