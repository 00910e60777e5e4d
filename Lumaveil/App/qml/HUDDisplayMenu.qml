// The display-mode button at the right end of the bar: its symbol tells mirrored from per-display
// playback; a click opens the display-mode panel above it, a second click closes it.
import QtQuick
import Tovrani.Core
import Lumaveil.App

HUDBarButtonItem {
    id: root
    objectName: "displayModeButton"

    property HUDDisplayMenuModel model: HUDDisplayMenuModel { anchorItem: root }

    implicitWidth: 40
    isSelected: model.isSelected
    help: qsTr("Display Mode & Settings")
    onTapped: model.toggle()

    HUDSymbol {
        objectName: "displayModeSymbol"
        anchors.centerIn: parent
        symbol: root.model.symbol
        size: 15
        color: root.foregroundColor
    }

    DisplayModePanel {
        controller: root.model.panel
        popover: root.model.popover
    }
}
