// The display-mode panel: the popover in a 260-point panel above the display button, placed by its
// controller. It takes focus and closes on Escape, on a press outside it and the button, and through
// the button; it fades in over 0.15 s and out over 0.1 s.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Popup {
    id: panel
    objectName: "displayModePanel"

    required property DisplayModePanelController controller
    required property DisplayModePopoverModel popover

    // Placed in window coordinates; the popup's parent is the button, so that pressing the button is
    // not a press outside (the button's own click closes it).
    readonly property point origin: parent ? parent.mapFromItem(null, controller.frame.x, controller.frame.y) : Qt.point(0, 0)
    x: origin.x
    y: origin.y
    width: 260
    height: content.implicitHeight
    padding: 0
    margins: -1
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    onHeightChanged: controller.setContentHeight(height)
    Component.onCompleted: controller.setContentHeight(height)
    onAboutToHide: controller.hide()

    Connections {
        target: panel.controller
        function onFadeInStarted() { panel.open() }
        function onFadeOutStarted() { panel.close() }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: panel.controller.fadeInMs; easing.type: Easing.OutQuad }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: panel.controller.fadeOutMs; easing.type: Easing.InQuad }
    }

    background: Item {
        BoxShadow {
            anchors.fill: parent
            shape: Component { Rectangle { radius: 10; antialiasing: true } }
            color: Qt.rgba(0, 0, 0, Theme.isDark ? 0.5 : 0.25)
            radius: 10
            offsetY: 3
        }
        VisualEffectView {
            objectName: "displayModePanelMaterial"
            anchors.fill: parent
            radius: 10
            material: VisualEffectView.Material.Popover
            // Cards under the bar would show through the rows' text.
            isOpaque: true
            activeState: VisualEffectView.ActiveState.Active
            border.width: 0.5
            border.color: Theme.separatorColor
        }
    }

    contentItem: DisplayModePopover {
        id: content
        model: panel.popover
    }
}
