// A context or toolbar menu built from a view model's entries ({kind: "action" | "separator" |
// "submenu", title, action, destructive, entries, playlistId}); reports the chosen entry.
import QtQuick
import QtQuick.Controls
import Tovrani.Core

ThemedMenu {
    // Not `menu`: inside an entry that name is the entry's own MenuItem.menu.
    id: playlistMenu
    objectName: "playlistMenu"

    property var entries: []
    signal chosen(string action, string playlistId)

    // Takes away the last build. A submenu's entry is made by the menu itself: removeMenu takes it away
    // and destroys the submenu with its entries; the other entries were made here.
    function clearEntries(target) {
        while (target.count > 0) {
            const entry = target.itemAt(0)
            if (entry && entry.subMenu)
                target.removeMenu(entry.subMenu)
            else
                target.takeItem(0).destroy()
        }
    }

    // Titles hold playlist names: an "&" in one is shown, not taken as a mnemonic.
    function shownTitle(title) { return String(title).replace(/&/g, "&&") }

    function rebuild() {
        clearEntries(playlistMenu)
        for (let i = 0; i < entries.length; ++i)
            addEntry(playlistMenu, entries[i])
    }

    // Entries are made inside the target menu's content item (a menu is no item, and an item made without
    // a parent starts outside the scene), a submenu inside its menu, which ends it; addItem then places them.
    function addEntry(target, entry) {
        if (entry.kind === "separator") {
            target.addItem(separatorComponent.createObject(target.contentItem))
        } else if (entry.kind === "submenu") {
            const sub = submenuComponent.createObject(target, { title: shownTitle(entry.title) })
            for (let j = 0; j < entry.entries.length; ++j)
                addEntry(sub, entry.entries[j])
            target.addMenu(sub)
        } else {
            target.addItem(itemComponent.createObject(target.contentItem, { text: shownTitle(entry.title), entryAction: entry.action,
                                                             entryPlaylistId: entry.playlistId || "",
                                                             destructive: entry.destructive || false }))
        }
    }

    // At the pointer, or over `anchor` (an item the keyboard chose).
    function openWith(list, anchor) {
        entries = list
        rebuild()
        if (playlistMenu.count === 0)
            return
        if (anchor)
            playlistMenu.popup(anchor, anchor.width / 2, anchor.height / 2)
        else
            playlistMenu.popup()
    }

    // Under `button`, as a menu opened by the keys from its button.
    function openBelow(list, button) {
        entries = list
        rebuild()
        if (playlistMenu.count > 0)
            playlistMenu.popup(button, 0, button.height)
    }

    Component {
        id: itemComponent
        ThemedMenuItem {
            property string entryAction
            property string entryPlaylistId
            objectName: "playlistMenuItem"
            onTriggered: playlistMenu.chosen(entryAction, entryPlaylistId)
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
