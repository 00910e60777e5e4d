import QtQuick
import Qt5Compat.GraphicalEffects as Effects
import Tovrani.Core

// A soft shadow along the inside edge of a shape: about `thickness` wide, blurred by `blur`, heavier on
// the side opposite to `offset`. `shape` is an item drawing the outline (it is hidden and used as a mask).
Item {
    id: root

    required property Item shape
    property color color: Theme.shadowColor
    property real thickness: 4
    property size offset: Qt.size(0, 0)
    property real blur: 4

    visible: thickness > 0 || blur > 0 || offset.width !== 0 || offset.height !== 0

    Effects.InnerShadow {
        anchors.fill: parent
        source: root.shape
        color: root.color
        radius: root.blur + root.thickness
        samples: Math.min(64, 2 * Math.ceil(radius) + 1)
        spread: radius > 0 ? Math.min(1, root.thickness / radius) : 0
        horizontalOffset: root.offset.width
        verticalOffset: root.offset.height
        cached: true
    }
}
