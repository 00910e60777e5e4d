// The bordered push button of the settings and profile pages in the Theme's colours: a light bezel in
// light mode, a translucent one in dark; darker while pressed, dimmed while disabled.
import QtQuick
import QtQuick.Templates as T
import Tovrani.Core

T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 24
    leftPadding: 12
    rightPadding: 12
    hoverEnabled: true
    font.pixelSize: 13

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.labelColor
        opacity: control.enabled ? 1 : 0.45
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    FocusRing { targetRadius: 6 }

    background: Rectangle {
        radius: 6
        color: control.down ? (Theme.isDark ? Qt.rgba(1, 1, 1, 0.28) : "#e4e4e4") : (Theme.isDark ? Qt.rgba(1, 1, 1, 0.17) : "#ffffff")
        border.width: Theme.isDark ? 0 : 0.5
        border.color: Qt.rgba(0, 0, 0, 0.22)
        opacity: control.enabled ? 1 : 0.6
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Qt.alpha(Theme.controlAccentColor, 0.5)
            visible: control.visualFocus
        }
    }
}
