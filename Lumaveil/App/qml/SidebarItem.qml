// One sidebar row: a symbol in a 22-point column, the title 30 points from the leading edge. Enter or
// Space opens it as a click does; the menu moves the keyboard focus between rows with the arrows.
import QtQuick
import Tovrani.Core

Item {
    id: row
    property string title
    property string symbol
    property bool selected: false
    property bool windowActive: true
    readonly property bool hovered: hover.hovered
    signal tapped()
    // A tap of the pointer (tapped() follows).
    signal pointerTapped()
    // The focus ring shows while the row has the focus (the menu hides it after a click).
    property bool showsRing: true

    implicitHeight: 36
    Accessible.role: Accessible.Button
    Accessible.name: row.title
    Keys.onReturnPressed: row.tapped()
    Keys.onEnterPressed: row.tapped()
    Keys.onSpacePressed: row.tapped()

    Rectangle {
        objectName: "highlight"
        anchors.fill: parent
        radius: 8
        color: Theme.quaternaryLabelColor
        opacity: row.selected ? 1.0 : (row.hovered ? 0.5 : 0)
    }

    Item {
        anchors { fill: parent; leftMargin: 8 }
        opacity: row.windowActive ? 1.0 : 0.5
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            x: (22 - width) / 2
            size: 16.5
            name: row.symbol
            color: row.selected ? Theme.sidebarSelectedLabelColor : Theme.labelColor
        }
        Text {
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            x: 30
            height: 16
            verticalAlignment: Text.AlignVCenter
            text: row.title
            font.pixelSize: 13
            color: row.selected ? Theme.sidebarSelectedLabelColor : Theme.labelColor
        }
    }

    HoverHandler { id: hover }
    TapHandler {
        onTapped: {
            row.pointerTapped()
            row.tapped()
        }
    }
    FocusRing { targetRadius: 8; offset: -1; active: row.activeFocus && row.showsRing }
}
