import QtQuick
import Tovrani.Core

// A card of the asset pane: black at 20 % in a rounded rectangle of radius 16 with a soft shadow.
Item {
    id: card
    default property alias content: inner.data

    RingShadow {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.33)
        radius: 8
        cornerRadius: 16
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Qt.rgba(0, 0, 0, 0.2)
    }
    Item {
        id: inner
        anchors.fill: parent
    }
}
