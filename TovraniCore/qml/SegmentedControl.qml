import QtQuick
import Tovrani.Core

// One choice of a few labels in a rounded track; the chosen segment is filled with the accent colour and
// its label is white, so the selection reads at a glance in light and dark. `activated(index)` is the
// user's choice; `currentIndex` is bound by the owner. The keyboard: one Tab stop, with its ring on the
// track; Left and Right choose the neighbouring segment.
Item {
    id: root

    property var model: []
    property int currentIndex: 0
    // Each segment's objectName is this prefix and its label.
    property string segmentNamePrefix: "segment_"
    readonly property real segmentPadding: 14
    readonly property real inset: 2
    // Short labels still get a segment wide enough to hit.
    property real minimumSegmentWidth: 80

    signal activated(int index)

    // It takes its own arrows (a page's key monitor leaves them to it).
    readonly property bool handlesOwnKeys: true
    activeFocusOnTab: enabled && segmentRepeater.count > 0
    Accessible.role: Accessible.PageTabList
    function step(offset) {
        const next = root.currentIndex + offset
        if (next >= 0 && next < segmentRepeater.count)
            root.activated(next)
    }
    Keys.onLeftPressed: step(LayoutMirroring.enabled ? 1 : -1)
    Keys.onRightPressed: step(LayoutMirroring.enabled ? -1 : 1)

    implicitHeight: 26
    implicitWidth: segments.implicitWidth + 2 * inset

    Rectangle {
        objectName: "segmentedControlTrack"
        anchors.fill: parent
        radius: height / 2
        color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.07)
        border.width: 1
        border.color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
    }
    FocusRing {
        objectName: "segmentedControlFocusRing"
        active: root.activeFocus
        targetRadius: height / 2
    }
    Rectangle {
        id: thumb
        objectName: "segmentedControlThumb"
        readonly property Item target: segmentRepeater.count > root.currentIndex && root.currentIndex >= 0 ? segmentRepeater.itemAt(root.currentIndex) : null
        visible: target !== null
        x: target ? segments.x + target.x : 0
        y: root.inset
        width: target ? target.width : 0
        height: root.height - 2 * root.inset
        radius: height / 2
        color: Theme.controlAccentColor
        Behavior on x { NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.OutCubic } }
        Behavior on width { NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.OutCubic } }
    }
    Row {
        id: segments
        x: root.inset
        height: parent.height
        Repeater {
            id: segmentRepeater
            model: root.model
            delegate: Item {
                id: segment
                required property string modelData
                required property int index
                readonly property bool isSelected: index === root.currentIndex
                objectName: root.segmentNamePrefix + modelData
                // Read by tests and assistive tools, as a checkable button's state.
                property bool checked: isSelected
                readonly property color labelColor: label.color
                width: Math.max(label.implicitWidth + 2 * root.segmentPadding, root.minimumSegmentWidth)
                height: segments.height
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData
                Accessible.checked: isSelected
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: segment.modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: segment.isSelected ? Font.DemiBold : Font.Medium
                    color: segment.isSelected ? "white" : Theme.labelColor
                    opacity: segment.isSelected || hover.hovered ? 1 : 0.75
                }
                HoverHandler {
                    id: hover
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: root.activated(segment.index)
                }
            }
        }
    }
}
