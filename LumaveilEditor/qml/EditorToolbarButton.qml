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
    // Focus that came from the keyboard. A button disabled for a moment with no other to take the keyboard
    // gets the focus back from Qt without its reason; the ring stays for it all the same.
    property bool keyboardFocus: false
    readonly property bool showsFocus: activeFocus && keyboardFocus
    onVisualFocusChanged: if (visualFocus) keyboardFocus = true
    onActiveFocusChanged: if (!activeFocus && enabled) keyboardFocus = false
    // Disabled while it holds the keyboard (Trim while a trim is applied, Undo once used): the keyboard goes
    // on to the nearest enabled button of the row, with its ring, rather than resting on no control.
    onEnabledChanged: if (!enabled && keyboardFocus) Qt.callLater(button.passKeyboardOn)
    function passKeyboardOn() {
        const holder = button.Window.activeFocusItem
        if (enabled || !keyboardFocus || !parent || (holder && holder.activeFocusOnTab))
            return
        const row = []
        for (let i = 0; i < parent.children.length; ++i)
            row.push(parent.children[i])
        const at = row.indexOf(button)
        for (let step = 1; step < row.length; ++step) {
            for (const index of [at + step, at - step]) {
                const other = row[index]
                if (other && other.enabled && other.visible && other.activeFocusOnTab) {
                    keyboardFocus = false
                    other.forceActiveFocus(Qt.TabFocusReason)
                    return
                }
            }
        }
    }
    FocusRing { targetRadius: 6; active: button.showsFocus }

    background: Rectangle {
        radius: 6
        color: button.down ? Theme.separatorColor : button.hovered && button.enabled ? Theme.controlBackgroundColor : "transparent"
    }
}
