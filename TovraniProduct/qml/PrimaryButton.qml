import QtQuick
import QtQuick.Controls
import Tovrani.Core

// The prominent blue button: a blue gradient with a soft blue shadow; pressed it shrinks to 0.95 and
// darkens. A disabled one is grey, at 0.8 opacity, and does neither. Keyboard focus shows as a ring.
Button {
    id: control

    readonly property bool pressedAndEnabled: control.down && control.enabled

    implicitHeight: 44
    implicitWidth: Math.max(120, contentItem.implicitWidth + 32)
    hoverEnabled: true
    padding: 0

    opacity: enabled ? 1.0 : 0.8
    scale: pressedAndEnabled ? 0.95 : 1.0
    Behavior on scale { NumberAnimation { duration: 100; easing.type: Easing.InOutQuad } }

    contentItem: Text {
        objectName: "primaryButtonLabel"
        text: control.text
        textFormat: Text.PlainText
        font.pixelSize: Theme.title2Font.pixelSize > 0 ? Theme.title2Font.pixelSize : 17
        font.weight: Font.DemiBold
        color: control.enabled ? "white" : Qt.rgba(1, 1, 1, 0.7)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Item {
        objectName: "primaryButtonBackground"
        implicitHeight: 44

        Rectangle {
            // The shadow: blue while enabled, none otherwise.
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: 10
            color: control.enabled ? Qt.rgba(0, 0.48, 1, 0.3) : "transparent"
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: 10
            gradient: Gradient {
                GradientStop { position: 0; color: control.enabled ? Qt.rgba(0, 0.48, 1, 1) : Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.22) }
                GradientStop { position: 1; color: control.enabled ? Qt.rgba(0, 0.48, 1, 0.8) : Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.16) }
            }
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, control.enabled ? 0.08 : 0.04)
        }
        // Brightness -0.2 while pressed.
        Rectangle {
            objectName: "primaryButtonDarkening"
            anchors.fill: parent
            radius: 10
            color: "black"
            opacity: control.pressedAndEnabled ? 0.2 : 0
            Behavior on opacity { NumberAnimation { duration: 100; easing.type: Easing.InOutQuad } }
        }
        FocusRing {
            active: control.visualFocus
            targetRadius: 10
        }
    }
}
