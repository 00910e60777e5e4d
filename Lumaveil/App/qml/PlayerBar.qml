// The middle of the now-playing bar: one tab per shown display. Tabs fade in and out; the selected
// display's tab is one delegate ("shared") that slides to its new place. When the bar is short of room
// the row is cut at its trailing edge.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Item {
    id: root
    objectName: "playerBar"

    property PlayerBarModel model: PlayerBarModel {}

    implicitWidth: tabs.implicitWidth + 20
    implicitHeight: tabs.implicitHeight
    clip: true

    Row {
        id: tabs
        objectName: "playerBarTabs"
        x: 10
        height: parent.height
        spacing: 2

        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.defaultQuick; easing.type: Easing.InOutQuad }
        }
        // A move can cut a tab's fade-in short: it finishes the fade too, or the tab stays transparent.
        move: Transition {
            NumberAnimation { property: "x"; duration: Theme.defaultQuick; easing.type: Easing.InOutQuad }
            NumberAnimation { property: "opacity"; to: 1; duration: Theme.defaultQuick; easing.type: Easing.InOutQuad }
        }

        Repeater {
            model: root.model
            delegate: PlayerTab {
                required property string geometryId
                objectName: "playerTab_" + geometryId
                height: tabs.height
            }
        }
    }
}
