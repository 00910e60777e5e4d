// The Browse page's filter button: the sort label over the filter summary and the colour dots; it opens
// the filter popover under itself.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Button {
    id: button
    objectName: "browseFilterButton"

    required property BrowsePageModel model
    readonly property alias popover: popover

    // Opened from the keyboard, the popover's first stop takes the focus (with its ring); Escape or
    // another press of the button gives it back to the button.
    property bool openedByKeys: false
    onClicked: {
        if (popover.opened) {
            popover.close()
        } else {
            openedByKeys = visualFocus
            popover.open()
        }
    }
    focusPolicy: Qt.StrongFocus
    padding: 6
    background: Rectangle {
        radius: 6
        color: button.down ? Theme.separatorColor : Theme.controlBackgroundColor
        border.width: 1
        border.color: Theme.separatorColor
    }
    Accessible.name: qsTr("Filters")
    FocusRing { targetRadius: 6 }

    contentItem: Row {
        spacing: 6
        clip: true
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "line.3.horizontal.decrease.circle"
            size: 15
            color: Theme.labelColor
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            rightPadding: 4
            Text {
                objectName: "browseSortLabel"
                text: button.model.sortLabel
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.labelColor
            }
            Row {
                // Changes of categories, resolutions, formats and colours ease the summary's width and the
                // dots in and out over 0.2 s; a change of motion levels shows at once.
                id: summaryRow
                readonly property bool animates: button.model.summaryAnimates
                Item {
                    anchors.verticalCenter: parent.verticalCenter
                    width: summary.implicitWidth
                    height: summary.implicitHeight
                    clip: true
                    Behavior on width {
                        enabled: summaryRow.animates
                        NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
                    }
                    Text {
                        id: summary
                        objectName: "browseSummaryLine"
                        text: button.model.summaryLine
                        font.pixelSize: 10
                        color: Theme.secondaryLabelColor
                    }
                }
                // One slot per colour in the dots' order; a selected one opens 2 points of spacing and its
                // dot, which grows from nothing and fades in (and back out when deselected).
                Repeater {
                    model: button.model.colorDotSlots
                    delegate: Item {
                        id: slot
                        required property var modelData
                        readonly property bool selected: button.model.selectedColorValues.indexOf(modelData.value) >= 0
                        objectName: "browseColorDot_" + modelData.value
                        anchors.verticalCenter: parent.verticalCenter
                        width: selected ? 10 : 0
                        height: 8
                        visible: width > 0
                        Behavior on width {
                            enabled: summaryRow.animates
                            NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
                        }
                        Rectangle {
                            x: 2
                            width: 8
                            height: 8
                            radius: 4
                            color: slot.modelData.color
                            border.width: 0.5
                            border.color: Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.2)
                            scale: slot.selected ? 1 : 0.00001
                            opacity: slot.selected ? 1 : 0
                            Behavior on scale {
                                enabled: summaryRow.animates
                                NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
                            }
                            Behavior on opacity {
                                enabled: summaryRow.animates
                                NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
                            }
                        }
                    }
                }
            }
        }
    }

    Popup {
        id: popover
        objectName: "filterPopover"
        // Takes the keyboard focus while open, so Escape closes it.
        focus: true
        y: button.height + 6
        x: Math.min(0, button.width - width)
        padding: 0
        width: 348
        height: Math.min(content.implicitHeight, (button.Window.window ? button.Window.window.height : 800) - 120)
        onOpened: {
            flickable.contentY = 0
            if (button.openedByKeys)
                content.focusFirst()
        }
        // The focus was inside (or went with it): it comes back to the button.
        onClosed: {
            const focus = button.Window.activeFocusItem
            let inside = focus === null || focus === button.Window.contentItem
            for (let item = focus; item && !inside; item = item.parent)
                inside = item === popover.contentItem || item === popover.contentItem.parent
            if (inside)
                button.forceActiveFocus(Qt.TabFocusReason)
            // Given back by the popup itself: the keyboard's focus still, with its ring.
            if (button.activeFocus && (inside || button.openedByKeys))
                button.focusReason = Qt.TabFocusReason
            content.lastStopName = ""
        }
        background: Rectangle {
            radius: 12
            color: Theme.controlBackgroundColor
            border.width: 1
            border.color: Theme.separatorColor
        }
        contentItem: Flickable {
            id: flickable
            objectName: "filterPopoverFlickable"
            clip: true
            contentWidth: width
            contentHeight: content.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            FilterPopoverView {
                id: content
                width: 348
                model: button.model
                flickable: flickable
            }
        }
    }
}
