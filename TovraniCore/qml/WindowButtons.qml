import QtQuick
import QtQuick.Controls
import Tovrani.Core

// The close, minimise and maximise buttons of a window that draws its own title bar, in the order given
// ("minimize", "maximize", "close"). Round, lit on hover; Tab reaches each, with the focus ring.
Row {
    id: row

    required property WindowChrome chrome
    property var buttons: []
    // Drawn light, over a shaded picture.
    property bool light: false

    spacing: 8

    Repeater {
        model: row.buttons

        AbstractButton {
            id: button
            required property string modelData
            objectName: "windowButton_" + modelData
            width: 24
            height: 24
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            Accessible.name: modelData === "close" ? qsTr("Close")
                           : modelData === "minimize" ? qsTr("Minimize")
                           : row.chrome.maximized ? qsTr("Restore") : qsTr("Maximize")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: Accessible.name
            onClicked: {
                if (modelData === "close")
                    row.chrome.close()
                else if (modelData === "minimize")
                    row.chrome.minimize()
                else
                    row.chrome.toggleMaximized()
            }

            background: Rectangle {
                radius: width / 2
                color: row.light ? "white" : Theme.labelColor
                opacity: button.pressed ? 0.22 : button.hovered ? 0.15 : 0.08
            }
            contentItem: Item {
                readonly property color glyph: row.light ? "white" : Theme.labelColor
                // Close: a cross.
                Repeater {
                    model: button.modelData === "close" ? [45, -45] : []
                    Rectangle {
                        required property int modelData
                        anchors.centerIn: parent
                        width: 11
                        height: 1.5
                        radius: 0.75
                        rotation: modelData
                        color: parent.glyph
                        antialiasing: true
                    }
                }
                // Minimise: a bar low in the circle.
                Rectangle {
                    visible: button.modelData === "minimize"
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 15
                    width: 10
                    height: 1.5
                    radius: 0.75
                    color: parent.glyph
                }
                // Maximise: a square; restore: two overlapping ones.
                Rectangle {
                    visible: button.modelData === "maximize"
                    x: row.chrome.maximized ? 9 : 7
                    y: row.chrome.maximized ? 6 : 7
                    width: row.chrome.maximized ? 8 : 10
                    height: width
                    radius: 1.5
                    color: "transparent"
                    border.width: 1.5
                    border.color: parent.glyph
                }
                Rectangle {
                    visible: button.modelData === "maximize" && row.chrome.maximized
                    x: 6
                    y: 9
                    width: 8
                    height: 8
                    radius: 1.5
                    color: row.light ? "transparent" : Theme.windowBackgroundColor
                    border.width: 1.5
                    border.color: parent.glyph
                }
            }
            FocusRing { targetRadius: width / 2 }
        }
    }
}
