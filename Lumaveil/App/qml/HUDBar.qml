// The now-playing bar over the bottom of the page area: one rounded translucent strip holding the
// playback controls, the player bar and the display-mode button, kept at least 30 points from both
// sides. When the frame is too narrow the player bar gives up width first. The strip takes the pointer,
// so cards under it neither lift nor take its clicks and the page under it does not scroll.
import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: root
    objectName: "hudBar"

    property HUDBarModel model: HUDBarModel {}
    readonly property real sideMargin: 30
    // Set while a change of the display mode animates the strip's width.
    property bool animatesModeChange: false

    implicitHeight: 54

    Connections {
        target: root.model
        function onDisplayModeChanged() { root.animatesModeChange = true }
    }

    Item {
        id: strip
        objectName: "hudBarStrip"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        height: 54
        width: Math.max(0, Math.min(root.width - 2 * root.sideMargin, row.implicitWidth + 20))

        Behavior on width {
            enabled: root.animatesModeChange
            NumberAnimation {
                duration: Theme.defaultQuick
                easing.type: Easing.InOutQuad
                onRunningChanged: if (!running) root.animatesModeChange = false
            }
        }

        BoxShadow {
            anchors.fill: parent
            shape: Component { Rectangle { radius: 10; antialiasing: true } }
            color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.5 : 0.35)
            radius: 12
            offsetY: 4
        }

        // The material of raw value 25 over a thin material at 50 %, a hairline border on top.
        Item {
            id: background
            objectName: "hudBarBackground"
            anchors.fill: parent
            Rectangle {
                anchors.fill: parent
                radius: 10
                antialiasing: true
                color: Theme.isDark, Theme.materialColor(VisualEffectView.Material.HudWindow)
                opacity: 0.5
            }
            VisualEffectView {
                anchors.fill: parent
                radius: 10
                antialiasing: true
                material: VisualEffectView.Material.Material25
                blendingMode: VisualEffectView.BlendingMode.WithinWindow
                activeState: VisualEffectView.ActiveState.Active
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                antialiasing: true
                color: "transparent"
                border.width: 0.5
                border.color: Qt.rgba(1, 1, 1, 0.1)
            }
        }

        // Takes hover, presses and wheels over the whole strip, so nothing under the bar reacts (the cards
        // under it neither lift nor take a click meant for a bar control).
        MouseArea {
            objectName: "hudBarPointerShield"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.margins: 10
            spacing: 0
            clip: true

            PlayerControls {
                backdrop: background
                Layout.fillHeight: true
                Layout.minimumWidth: implicitWidth
            }
            PlayerBar {
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: implicitWidth
                Layout.maximumWidth: implicitWidth
            }
            HUDDisplayMenu {
                backdrop: background
                Layout.fillHeight: true
                Layout.minimumWidth: implicitWidth
            }
        }
    }
}
