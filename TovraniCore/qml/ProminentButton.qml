// The bordered prominent push button: accent fill, white title, the large control size; darker while
// pressed, dimmed while disabled.
import QtQuick
import QtQuick.Templates as T
import Tovrani.Core

T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 28
    leftPadding: 14
    rightPadding: 14
    hoverEnabled: true
    font.pixelSize: 13
    font.weight: Font.Medium

    contentItem: Text {
        text: control.text
        font: control.font
        color: "#ffffff"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 7
        color: control.down ? Theme.accentColorDarker : Theme.controlAccentColor
        opacity: control.enabled ? 1 : 0.45
        border.width: 0.5
        border.color: Qt.rgba(0, 0, 0, 0.12)
        // A faint top light, as a bezel catches it.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, control.hovered && !control.down ? 0.2 : 0.12) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
            }
        }
    }
    FocusRing { targetRadius: 7 }
}
