// A text chip of the filter popover: a capsule filled with the accent colour while selected.
import QtQuick
import QtQuick.Controls
import Tovrani.Core

AbstractButton {
    id: chip
    objectName: "filterChip"

    property string title
    property bool isSelected: false
    property string tooltip
    property color swatch: "transparent"
    property bool hasSwatch: false

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 12
    hoverEnabled: true
    // The popover moves the keyboard between its chips; a click leaves the focus where it is.
    focusPolicy: Qt.TabFocus
    // Space toggles it (the button's own key); Return and Enter too.
    Keys.onReturnPressed: chip.clicked()
    Keys.onEnterPressed: chip.clicked()
    ToolTip.visible: hovered && tooltip.length > 0
    ToolTip.text: tooltip
    ToolTip.delay: 600
    Accessible.name: title
    Accessible.checked: isSelected

    FocusRing { targetRadius: chip.height / 2 }

    background: Rectangle {
        radius: height / 2
        color: chip.isSelected ? Theme.accentColor
                               : Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.1)
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Rectangle {
                visible: chip.hasSwatch
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                radius: 6
                color: chip.swatch
                border.width: 1
                border.color: Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.3)
            }
            Text {
                text: chip.title
                font.pixelSize: 12
                font.weight: Font.Medium
                color: chip.isSelected ? "white" : Theme.labelColor
            }
        }
    }
}
