import QtQuick
import QtQuick.Controls
import Tovrani.Core

// One of the asset pane's toolbar buttons: its symbol only, its title as help and accessible name.
ToolButton {
    id: button
    property string title
    property string symbol

    implicitWidth: 32
    implicitHeight: 28
    hoverEnabled: true
    Accessible.name: title
    ToolTip.visible: hovered && title.length > 0
    ToolTip.text: title
    ToolTip.delay: 600

    contentItem: Item {
        // Dimmed by opacity: a symbol's translucent colour tints it rather than fading it.
        SymbolImage {
            anchors.centerIn: parent
            name: button.symbol
            size: 16
            color: Theme.labelColor
            opacity: button.enabled ? 1 : 0.3
        }
    }
    background: Rectangle {
        radius: 6
        color: button.down ? Theme.separatorColor : button.hovered && button.enabled ? Theme.controlBackgroundColor : "transparent"
    }
}
