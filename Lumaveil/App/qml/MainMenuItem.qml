// A main-menu item that shows its key on the trailing side, as desktop menus do.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

ThemedMenuItem {
    shortcutText: action && action.shortcut ? AppShell.menus.shortcutText(action.shortcut) : ""
}
