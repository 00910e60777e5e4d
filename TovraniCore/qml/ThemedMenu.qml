import QtQuick
import QtQuick.Controls
import Tovrani.Core

// A menu drawn in the Theme's colours. The controls palette reaches a menu's rows only in part after a
// change of scheme (dark rows in a light menu and the other way round), so the frame, its rows (the
// entries of submenus too) and their highlight bind to the Theme instead. Use ThemedMenuItem and
// ThemedMenuSeparator for its entries.
Menu {
    id: menu

    padding: 4
    delegate: ThemedMenuItem {}

    background: Rectangle {
        id: frame
        objectName: "themedMenuFrame"
        implicitWidth: 200
        implicitHeight: 20
        radius: 6
        color: Theme.controlBackgroundColor
        border.color: Theme.separatorColor
        border.width: 1
        BoxShadow {
            anchors.fill: parent
            z: -1
            radius: 8
            offsetY: 2
            shape: Component { Rectangle { radius: 6 } }
        }
    }
}
