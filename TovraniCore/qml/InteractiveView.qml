import QtQuick
import Tovrani.Core

// Content with hover, pressed and tap reports: a press and its release, wherever it happens, is a tap.
Item {
    id: root

    default property alias content: container.data
    readonly property bool isHovered: interaction.hovered
    readonly property bool isPressed: interaction.pressed

    signal hoverChanged(bool isHovered)
    signal pressedChanged(bool isPressed)
    signal tapped()

    implicitWidth: container.childrenRect.width
    implicitHeight: container.childrenRect.height

    Item {
        id: container
        anchors.fill: parent
    }

    InteractionView {
        id: interaction
        objectName: "interactiveViewInput"
        property bool hovered: false
        property bool pressed: false
        anchors.fill: parent
        options: InteractionView.Hover | InteractionView.MouseDown | InteractionView.MouseUp
        dragThreshold: 0
        onHoverChanged: (isHovered) => { hovered = isHovered; root.hoverChanged(isHovered) }
        onMouseDown: { pressed = true; root.pressedChanged(true) }
        onMouseUp: { pressed = false; root.pressedChanged(false); root.tapped() }
    }
}
