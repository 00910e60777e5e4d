// A system symbol that cross-fades to its new symbol when it changes (the symbol replace transition,
// at 1.5 times the standard speed).
import QtQuick
import Tovrani.Core

Item {
    id: root

    property string symbol
    property real size: Theme.iconSize
    property color color: Theme.labelColor
    // The symbol shown once the transition ends.
    readonly property string shownSymbol: front.name

    implicitWidth: size
    implicitHeight: size

    SymbolImage {
        id: back
        anchors.fill: parent
        size: root.size
        color: root.color
        opacity: 0
    }
    SymbolImage {
        id: front
        anchors.fill: parent
        size: root.size
        color: root.color
    }

    Component.onCompleted: front.name = symbol

    onSymbolChanged: {
        if (front.name === symbol)
            return
        back.name = front.name
        back.opacity = 1
        front.opacity = 0
        front.name = symbol
        fade.restart()
    }

    ParallelAnimation {
        id: fade
        NumberAnimation { target: back; property: "opacity"; to: 0; duration: Theme.defaultQuick / 1.5; easing.type: Easing.InOutQuad }
        NumberAnimation { target: front; property: "opacity"; to: 1; duration: Theme.defaultQuick / 1.5; easing.type: Easing.InOutQuad }
    }
}
