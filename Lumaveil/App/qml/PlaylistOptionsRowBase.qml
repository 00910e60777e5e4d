// The button shape of the playlist option rows: padding, a hover tint inset 6 from the sides, the
// whole row pressable.
import QtQuick
import QtQuick.Layouts
import Tovrani.Core

Item {
    id: root

    default property alias content: row.data
    readonly property bool isHovered: area.containsMouse

    signal clicked()

    // The keyboard: Tab reaches the row, Enter or Space presses it.
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Keys.onSpacePressed: root.clicked()

    implicitWidth: row.implicitWidth + 18 + 14
    implicitHeight: Math.max(row.implicitHeight, 22) + 10

    Rectangle {
        id: highlight
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 6
        color: root.isHovered ? Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.08) : "transparent"
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 14
        anchors.topMargin: 5
        anchors.bottomMargin: 5
        spacing: 8
    }
    FocusRing {
        target: highlight
        active: root.activeFocus
        targetRadius: 6
        offset: -1
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
}
