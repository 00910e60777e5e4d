// A now-playing bar button: any content with hover, press and selection looks. Pointer events come from
// the interaction view over it; the content takes none. A disabled item takes no hover, press or tap.
import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Tovrani.Core
import Lumaveil.App

Item {
    id: root

    default property alias content: holder.data
    property bool isSelected: false
    property bool highlighted: false
    property string help
    readonly property bool isHovered: input.isHovered && enabled
    readonly property bool isPressed: input.isPressed && enabled
    readonly property real fillOpacity: HUDBarStyle.fillOpacity(Theme.isDark, isPressed, isSelected, isHovered, highlighted)
    // The content's colour: the header text colour while pressed, else the label colour at 90 %.
    readonly property color foregroundColor: isPressed ? Theme.labelColor
        : Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.9)

    signal tapped()

    // The keyboard: Tab reaches every enabled item; Enter or Space presses it.
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: root.help
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()

    implicitWidth: 28
    implicitHeight: 28

    // What lies behind the item (the bar's background): the grey is blended into it, plus-lighter in
    // dark appearance and plus-darker in light. Without one the grey is drawn over it.
    property Item backdrop: null
    // The item's rectangle in the backdrop's coordinates; follows the item's place in the bar.
    readonly property rect backdropRect: backdrop ? (x, width, height, parent ? parent.x : 0, mapToItem(backdrop, 0, 0, width, height))
                                                  : Qt.rect(0, 0, 0, 0)

    Item {
        id: fill
        objectName: "hudBarItemFill"
        anchors.fill: parent
        visible: root.fillOpacity > 0
        opacity: root.fillOpacity
        // On for as long as there is a backdrop, not only while shown: the fill shows on hover, and a
        // layer switched with it makes and deletes its effect item inside the window's hover delivery,
        // which then reaches the deleted item.
        layer.enabled: root.backdrop !== null
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: fill.width
                height: fill.height
                radius: HUDBarStyle.cornerRadius
                antialiasing: true
            }
        }

        Rectangle {
            id: grey
            anchors.fill: parent
            radius: root.backdrop ? 0 : HUDBarStyle.cornerRadius
            antialiasing: true
            color: HUDBarStyle.fillColor(Theme.isDark)
        }
        ShaderEffectSource {
            id: behind
            anchors.fill: parent
            visible: false
            sourceItem: root.backdrop
            sourceRect: root.backdropRect
        }
        Loader {
            anchors.fill: parent
            active: root.backdrop !== null
            sourceComponent: BlendEffect {
                sourceItem: grey
                backdropItem: behind
                mode: Theme.isDark ? BlendEffect.Mode.PlusLighter : BlendEffect.Mode.PlusDarker
            }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
        enabled: false
    }

    InteractiveView {
        id: input
        objectName: "hudBarItemInput"
        anchors.fill: parent
        enabled: root.enabled
        onTapped: if (root.enabled) root.tapped()
    }

    FocusRing {
        targetRadius: HUDBarStyle.cornerRadius
        offset: -1
    }

    ToolTip.text: root.help
    // A selected item has its panel open over where the tip would stand.
    ToolTip.visible: root.help.length > 0 && root.isHovered && !root.isSelected
    ToolTip.delay: 800
}
