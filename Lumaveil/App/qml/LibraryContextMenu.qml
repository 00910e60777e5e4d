import QtQuick
import QtQuick.Controls
import Lumaveil.App

// A tile's menu, built from the page's entries when it opens.
Menu {
    id: root
    objectName: "libraryContextMenu"

    property LibraryPageModel page
    property string itemId

    function openFor(id) {
        itemId = id
        while (count > 0)
            takeItem(0).destroy()
        build(root, page.contextMenu(id))
        popup()
    }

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
                menu.addItem(itemComponent.createObject(menu.contentItem, { text: entry.title, action_: entry.action, playlistId: entry.playlistId }))
            }
        }
    }

    Component {
        id: itemComponent
        MenuItem {
            property string action_
            property string playlistId
            objectName: "libraryMenu_" + action_
            onTriggered: root.page.performMenuAction(root.itemId, action_, playlistId)
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator {}
    }
    Component {
        id: submenuComponent
        Menu {}
    }
}
