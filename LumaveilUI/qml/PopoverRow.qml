import QtQuick
import QtQuick.Layouts
import Tovrani.Core

// One popover row as a button: its label, an optional round symbol showing the checked state, and a
// full-width hover highlight that stops 6 points short of each side.
Item {
    id: root

    property string label
    property bool checked: false
    property string leadingIcon
    property bool smallerIcon: false
    // A disabled row still hears the pointer; it does not light.
    readonly property bool hovered: area.containsMouse && root.enabled
    signal clicked()

    // The keyboard: Tab reaches the row, Enter or Space presses it.
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Keys.onSpacePressed: root.clicked()

    Layout.fillWidth: true
    implicitWidth: row.implicitWidth + 30
    implicitHeight: row.implicitHeight + 8

    Rectangle {
        id: highlight
        objectName: "popoverRowHighlight"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 6
        color: root.hovered ? Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.08) : "transparent"
        opacity: area.pressed ? 0.8 : 1
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.rightMargin: 15
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 0

        Item {
            visible: root.leadingIcon.length > 0
            implicitWidth: 26 + 8
            implicitHeight: 26
            Rectangle {
                objectName: "popoverRowCircle"
                width: 26; height: 26; radius: 13
                color: root.checked ? Theme.accentColor
                                    : Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.15)
                Icon {
                    anchors.centerIn: parent
                    name: root.leadingIcon
                    size: root.smallerIcon ? 12 : 13
                    color: root.checked ? "white" : Theme.secondaryLabelColor
                }
            }
        }
        Text {
            text: root.label
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.labelColor
        }
        Item { Layout.fillWidth: true }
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
