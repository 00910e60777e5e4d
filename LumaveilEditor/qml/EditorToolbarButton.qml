import QtQuick
import QtQuick.Controls
import Tovrani.Core

// One of the asset pane's toolbar buttons: its symbol only, its title as help and accessible name. Tab
// reaches it (with the focus ring); a click leaves the keyboard focus where it was.
ToolButton {
    id: button
    property string title
    property string symbol

    implicitWidth: 32
    implicitHeight: 28
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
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
    // Focus that came from the keyboard. A button disabled for a moment (Trim while a trimmed video
    // loads) gets the focus back from Qt without its reason; the ring stays for it all the same.
    property bool keyboardFocus: false
    readonly property bool showsFocus: activeFocus && keyboardFocus
    onVisualFocusChanged: if (visualFocus) keyboardFocus = true
    onActiveFocusChanged: if (!activeFocus && enabled) keyboardFocus = false
    FocusRing { targetRadius: 6; active: button.showsFocus }

    background: Rectangle {
        radius: 6
        color: button.down ? Theme.separatorColor : button.hovered && button.enabled ? Theme.controlBackgroundColor : "transparent"
    }
}
