// A switch in the desktop's look: a capsule track, accent-filled while on, with a white knob that slides
// across. `small` is the compact size of list rows. It reads the Theme directly, so it draws the same in
// any Qt Quick Controls palette.
import QtQuick
import QtQuick.Templates as T
import Tovrani.Core

T.Switch {
    id: control
    property bool small: false
    // False for illustrations: a disabled switch still draws at full strength.
    property bool dimsWhenDisabled: true
    readonly property real trackWidth: small ? 26 : 38
    readonly property real trackHeight: small ? 15 : 22

    implicitWidth: trackWidth
    implicitHeight: trackHeight
    padding: 0
    focusPolicy: Qt.TabFocus
    hoverEnabled: true

    FocusRing {
        target: track
        active: control.visualFocus
        targetRadius: track.radius
    }

    indicator: Rectangle {
        id: track
        width: control.trackWidth
        height: control.trackHeight
        radius: height / 2
        color: control.checked ? Theme.controlAccentColor : (Theme.isDark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.09))
        border.width: control.checked ? 0 : 1
        border.color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.12)
        opacity: control.enabled || !control.dimsWhenDisabled ? 1 : 0.5
        Behavior on color { ColorAnimation { duration: 150 } }

        Rectangle {
            objectName: "switchKnob"
            readonly property real inset: 1.5
            width: track.height - 2 * inset
            height: width
            radius: width / 2
            y: inset
            x: control.checked ? track.width - width - inset : inset
            color: control.pressed ? (Theme.isDark ? "#dcdcdc" : "#f0f0f0") : "#ffffff"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.18)
            Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        }
        // Keyboard focus ring.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: Qt.alpha(Theme.controlAccentColor, 0.5)
            visible: control.visualFocus
        }
    }
    contentItem: Item {}
}
