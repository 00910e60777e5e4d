// The context menu of a catalog card: its entries are decided when it opens (download or cancel, then
// favourite or unfavourite).
import QtQuick
import QtQuick.Controls
import Lumaveil.UI
import Tovrani.Core
import Lumaveil.App

ThemedMenu {
    id: catalogMenu
    objectName: "catalogCardMenu"

    property CatalogCardMenu entries: CatalogCardMenu {}

    function openFor(lumaveilId) {
        entries.build(lumaveilId)
        popup()
    }

    Instantiator {
        model: catalogMenu.entries.titles
        delegate: ThemedMenuItem {
            required property string modelData
            required property int index
            objectName: "catalogCardMenuItem_" + modelData
            text: modelData.replace(/&/g, "&&")
            onTriggered: catalogMenu.entries.run(index)
        }
        onObjectAdded: (index, object) => catalogMenu.insertItem(index, object)
        onObjectRemoved: (index, object) => catalogMenu.removeItem(object)
    }
}
