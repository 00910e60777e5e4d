// The filter popover's content: the sort order and the five filters, each a wrapping row of chips.
// The keyboard walks its chips and "Clear" buttons in reading order: Tab and Shift+Tab (wrapping at
// either end), Left and Right, and Up and Down to the nearest stop of the line above or below; the
// focused stop is scrolled into `flickable`'s view.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.App

Item {
    id: root
    objectName: "filterPopoverView"

    required property BrowsePageModel model
    // The view that scrolls the content, if any.
    property Flickable flickable: null

    implicitWidth: 348
    implicitHeight: column.implicitHeight + 32

    // The model announces every change of the page's state: the chips are made again only when the
    // sections themselves change.
    readonly property string sectionsText: JSON.stringify(model.sections)
    property var sections: model.sections
    onSectionsTextChanged: sections = model.sections

    // The shown stops, in reading order.
    function stops() {
        const found = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible)
                    continue
                if (child.filterStop === true && child.enabled)
                    found.push(child)
                else
                    walk(child)
            }
        }
        walk(column)
        return found
    }
    function focusStop(stop) {
        if (!stop)
            return
        stop.forceActiveFocus(Qt.TabFocusReason)
        reveal(stop)
    }
    function focusFirst() { focusStop(stops()[0]) }
    // Moves from `from` by `step` stops, wrapping.
    function step(from, step) {
        const list = stops()
        if (list.length === 0)
            return
        const at = list.indexOf(from)
        focusStop(at < 0 ? list[step > 0 ? 0 : list.length - 1] : list[(at + step + list.length) % list.length])
    }
    // Moves to the stop of the nearest line above (direction -1) or below (1), nearest across.
    function line(from, direction) {
        const centre = (item) => item.mapToItem(root, item.width / 2, item.height / 2)
        const here = centre(from)
        let best = null
        let bestDown = 0
        let bestAcross = 0
        for (const stop of stops()) {
            const there = centre(stop)
            const down = (there.y - here.y) * direction
            if (down <= from.height / 2)
                continue
            const across = Math.abs(there.x - here.x)
            if (!best || down < bestDown - 1 || (Math.abs(down - bestDown) <= 1 && across < bestAcross)) {
                best = stop
                bestDown = down
                bestAcross = across
            }
        }
        focusStop(best)
    }
    // The stop that last had the focus: the model's sections are rebuilt on every change, which makes
    // new stops, and the focus goes on to the new one of the same name.
    property string lastStopName
    property Item focusedStop: null
    function noteFocus(stop) {
        lastStopName = stop.objectName
        focusedStop = stop
        reveal(stop)
    }
    function restoreFocus() {
        const focus = root.Window.activeFocusItem
        if (!root.visible || lastStopName.length === 0 || (focus && focus.filterStop === true))
            return
        let inside = focus === null
        for (let item = root; item && !inside; item = item.parent)
            inside = item === focus
        if (!inside)
            return
        const stop = stops().find(item => item.objectName === lastStopName)
        if (stop)
            focusStop(stop)
    }
    onSectionsChanged: Qt.callLater(root.restoreFocus)

    // Scrolls the flickable so that `item` (with its ring) is wholly in view.
    function reveal(item) {
        if (!flickable || !item)
            return
        const margin = 8
        const top = item.mapToItem(flickable.contentItem, 0, 0).y - margin
        const bottom = top + item.height + 2 * margin
        const maxY = Math.max(0, flickable.contentHeight - flickable.height)
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, top)
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(maxY, bottom - flickable.height)
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 16

        Repeater {
            model: root.sections
            delegate: ColumnLayout {
                id: section
                required property var modelData
                required property int index
                objectName: "filterSection_" + modelData.key
                // The chips wrap at the popover's width, whatever their row's implicit width.
                Layout.fillWidth: true
                Layout.maximumWidth: column.width
                spacing: 8

                Rectangle {
                    visible: section.index > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    Layout.bottomMargin: 8
                    color: Theme.separatorColor
                }

                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: section.modelData.header.toUpperCase()
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.secondaryLabelColor
                    }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        id: clearButton
                        objectName: "filterClear_" + section.modelData.key
                        readonly property bool filterStop: true
                        visible: section.modelData.clearable
                        implicitWidth: clearText.implicitWidth
                        implicitHeight: clearText.implicitHeight
                        focusPolicy: Qt.TabFocus
                        Accessible.name: qsTr("Clear") + " " + section.modelData.header
                        contentItem: Text {
                            id: clearText
                            text: qsTr("Clear")
                            font.pixelSize: 11
                            color: Theme.secondaryLabelColor
                        }
                        FocusRing { targetRadius: 3; offset: 2 }
                        onClicked: {
                            // The button goes with the selection: the focus moves on to the section's first chip.
                            if (activeFocus && section.modelData.chips.length > 0)
                                root.lastStopName = "filterChip_" + section.modelData.key + "_" + section.modelData.chips[0].value
                            root.model.clear(section.modelData.key)
                        }
                        onActiveFocusChanged: if (activeFocus) root.noteFocus(clearButton)
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        Keys.onTabPressed: (event) => root.step(clearButton, event.modifiers & Qt.ShiftModifier ? -1 : 1)
                        Keys.onBacktabPressed: root.step(clearButton, -1)
                        Keys.onLeftPressed: root.step(clearButton, -1)
                        Keys.onRightPressed: root.step(clearButton, 1)
                        Keys.onUpPressed: root.line(clearButton, -1)
                        Keys.onDownPressed: root.line(clearButton, 1)
                    }
                }

                Flow {
                    id: flow
                    Layout.fillWidth: true
                    Layout.maximumWidth: column.width
                    spacing: 6
                    // A chip made or moved with the focus is placed only now.
                    onPositioningComplete: if (root.focusedStop && root.focusedStop.parent === flow) root.reveal(root.focusedStop)
                    Repeater {
                        id: chips
                        model: section.modelData.chips
                        delegate: FilterChip {
                            id: chip
                            required property var modelData
                            readonly property bool filterStop: true
                            objectName: "filterChip_" + section.modelData.key + "_" + modelData.value
                            title: modelData.title
                            tooltip: modelData.tooltip
                            isSelected: modelData.selected
                            hasSwatch: modelData.swatch !== undefined
                            swatch: modelData.swatch !== undefined ? modelData.swatch : "transparent"
                            onClicked: root.model.toggle(section.modelData.key, modelData.value)
                            onActiveFocusChanged: if (activeFocus) root.noteFocus(chip)
                            Keys.onTabPressed: (event) => root.step(chip, event.modifiers & Qt.ShiftModifier ? -1 : 1)
                            Keys.onBacktabPressed: root.step(chip, -1)
                            Keys.onLeftPressed: root.step(chip, -1)
                            Keys.onRightPressed: root.step(chip, 1)
                            Keys.onUpPressed: root.line(chip, -1)
                            Keys.onDownPressed: root.line(chip, 1)
                        }
                    }
                }
            }
        }
    }
}
