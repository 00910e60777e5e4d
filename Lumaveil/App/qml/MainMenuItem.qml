// A main-menu item that shows its key on the trailing side, as desktop menus do.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumaveil.App

MenuItem {
    id: item

    readonly property string shortcutText: item.action && item.action.shortcut ? AppShell.menus.shortcutText(item.action.shortcut) : ""

    contentItem: RowLayout {
        spacing: 24
        opacity: item.enabled ? 1 : 0.4
        Text {
            Layout.fillWidth: true
            leftPadding: item.checkable ? item.indicator.width + item.spacing : 0
            text: item.text
            font: item.font
            color: item.highlighted ? item.palette.highlightedText : item.palette.windowText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        Text {
            objectName: "shortcutLabel"
            visible: item.shortcutText.length > 0
            text: item.shortcutText
            font: item.font
            color: item.highlighted ? item.palette.highlightedText : item.palette.windowText
            opacity: 0.7
            verticalAlignment: Text.AlignVCenter
        }
    }
}
