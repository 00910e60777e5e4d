// A context or toolbar menu built from a view model's entries ({kind: "action" | "separator" |
// "submenu", title, action, destructive, entries, playlistId}); reports the chosen entry.
import QtQuick
import QtQuick.Controls
import Tovrani.Core

ThemedMenu {
    id: menu
    objectName: "playlistMenu"

    property var entries: []
    signal chosen(string action, string playlistId)

    function rebuild() {
        while (menu.count > 0)
            menu.takeItem(0).destroy()
        for (let i = 0; i < entries.length; ++i)
            addEntry(menu, entries[i])
    }

    // Items are made inside the target menu's content item (a menu is no item, and an item made without
    // a parent starts outside the scene); addItem then places them.
    function addEntry(target, entry) {
        if (entry.kind === "separator") {
            target.addItem(separatorComponent.createObject(target.contentItem))
        } else if (entry.kind === "submenu") {
            const sub = submenuComponent.createObject(null, { title: entry.title })
            for (let j = 0; j < entry.entries.length; ++j)
                addEntry(sub, entry.entries[j])
            target.addMenu(sub)
        } else {
            target.addItem(itemComponent.createObject(target.contentItem, { text: entry.title, entryAction: entry.action,
                                                             entryPlaylistId: entry.playlistId || "",
                                                             destructive: entry.destructive || false }))
        }
    }

    // At the pointer, or over `anchor` (an item the keyboard chose).
    function openWith(list, anchor) {
        entries = list
        rebuild()
        if (menu.count === 0)
            return
        if (anchor)
            menu.popup(anchor, anchor.width / 2, anchor.height / 2)
        else
            menu.popup()
    }

    Component {
        id: itemComponent
        ThemedMenuItem {
            property string entryAction
            property string entryPlaylistId
            objectName: "playlistMenuItem"
            onTriggered: menu.chosen(entryAction, entryPlaylistId)
        }
    }
    Component {
        id: separatorComponent
        ThemedMenuSeparator { objectName: "playlistMenuSeparator" }
    }
    Component {
        id: submenuComponent
        ThemedMenu { objectName: "playlistSubmenu" }
    }
}
