import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

// A tile's menu, built from the page's entries when it opens.
ThemedMenu {
    id: root
    objectName: "libraryContextMenu"

    property LibraryPageModel page
    property string itemId

    // At the pointer, or over `anchor` (a tile the keyboard chose).
    function openFor(id, anchor) {
        itemId = id
        clearEntries()
        build(root, page.contextMenu(id))
        if (anchor)
            popup(anchor, anchor.width / 2, anchor.height / 2)
        else
            popup()
    }

    // Takes away the last build. A submenu's entry is made by the menu itself (it cannot be destroyed
    // from here): removeMenu takes it away with the submenu; the other entries were made below.
    function clearEntries() {
        while (count > 0) {
            const entry = itemAt(0)
            if (entry && entry.subMenu)
                removeMenu(entry.subMenu)
            else
                takeItem(0).destroy()
        }
    }

    // "&" in a title (a playlist's name) is shown, not taken as a shortcut mark.
    function mnemonicSafe(title) { return String(title).replace(/&/g, "&&") }

    // Items are made inside the menu's content item (a menu is no item, and an item made elsewhere
    // starts outside the scene); addItem then places them.
    function build(menu, entries) {
        for (const entry of entries) {
            if (entry.type === "separator") {
                menu.addItem(separatorComponent.createObject(menu.contentItem))
            } else if (entry.type === "menu") {
                const submenu = submenuComponent.createObject(menu, { title: entry.title })
                build(submenu, entry.items)
                menu.addMenu(submenu)
            } else {
                menu.addItem(itemComponent.createObject(menu.contentItem, { text: mnemonicSafe(entry.title), action_: entry.action, playlistId: entry.playlistId }))
            }
        }
    }

    Component {
        id: itemComponent
        ThemedMenuItem {
            property string action_
            property string playlistId
            objectName: "libraryMenu_" + action_
            onTriggered: root.page.performMenuAction(root.itemId, action_, playlistId)
        }
    }
    Component {
        id: separatorComponent
        ThemedMenuSeparator {}
    }
    Component {
        id: submenuComponent
        ThemedMenu {}
    }
}
