// The context menu of a catalog card: its entries are decided when it opens (download or cancel, then
// favourite or unfavourite).
import QtQuick
import QtQuick.Controls
import Lumaveil.UI
import Lumaveil.App

Menu {
    id: menu
    objectName: "catalogCardMenu"

    property CatalogCardMenu entries: CatalogCardMenu {}

    // The style's frame, marked so that a click on an entry over a grid is not a card's tap.
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        color: menu.palette.window
        border.color: menu.palette.dark
        CardPromotionInteractionExclusion { anchors.fill: parent }
    }

    function openFor(lumaveilId) {
        entries.build(lumaveilId)
        popup()
    }

    Instantiator {
        model: menu.entries.titles
        delegate: MenuItem {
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
