// The context menu of a catalog card: its entries are decided when it opens (download or cancel, then
// favourite or unfavourite).
import QtQuick
import QtQuick.Controls
import Lumaveil.UI
import Tovrani.Core
import Lumaveil.App

ThemedMenu {
    id: menu
    objectName: "catalogCardMenu"

    property CatalogCardMenu entries: CatalogCardMenu {}

    function openFor(lumaveilId) {
        entries.build(lumaveilId)
        popup()
    }

    Instantiator {
        model: menu.entries.titles
        delegate: ThemedMenuItem {
            required property string modelData
            required property int index
            objectName: "catalogCardMenuItem_" + modelData
            text: modelData.replace(/&/g, "&&")
            onTriggered: menu.entries.run(index)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
