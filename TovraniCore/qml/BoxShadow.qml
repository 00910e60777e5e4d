import QtQuick
import Qt5Compat.GraphicalEffects as Effects
import Tovrani.Core

// A drop shadow that shows only outside a shape, so a translucent shape never shows its own shadow
// through itself. Place it behind the content, filling it; `shape` draws the outline filling its parent.
// `padded` reaches half a point under the shape's anti-aliased edge (no light seam).
Item {
    id: root

    required property Component shape
    property color color: Theme.shadowColor
    property real radius: 8
    property real offsetX: 0
    property real offsetY: 0
    property bool padded: true

    readonly property real margin: 3 * radius + Math.abs(offsetX) + Math.abs(offsetY)

    // The mask ring is 3 × radius wide: with no radius there is nothing to show.
    visible: radius > 0

    Item {
        id: casterSource
        x: -root.margin
        y: -root.margin
        width: root.width + 2 * root.margin
        height: root.height + 2 * root.margin
        visible: false
        Loader {
            readonly property real inset: root.padded ? 1 : 0
            x: root.margin + inset
            y: root.margin + inset
            width: root.width - 2 * inset
            height: root.height - 2 * inset
            sourceComponent: root.shape
        }
    }

    Item {
        id: cutOut
        x: casterSource.x
        y: casterSource.y
        width: casterSource.width
        height: casterSource.height
        visible: false
        Loader {
            readonly property real inset: root.padded ? 0.5 : 0
            x: root.margin + inset
            y: root.margin + inset
            width: root.width - 2 * inset
            height: root.height - 2 * inset
            sourceComponent: root.shape
        }
    }

    Effects.DropShadow {
        id: caster
        x: casterSource.x
        y: casterSource.y
        width: casterSource.width
        height: casterSource.height
        source: casterSource
        color: root.color
        radius: root.radius
        samples: Math.min(64, 2 * Math.ceil(root.radius) + 1)
        horizontalOffset: root.offsetX
        verticalOffset: root.offsetY
        visible: false
    }

    Effects.OpacityMask {
        x: casterSource.x
        y: casterSource.y
        width: casterSource.width
        height: casterSource.height
        source: caster
        maskSource: cutOut
        invert: true
    }
}
