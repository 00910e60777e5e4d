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

    onClicked: popover.opened ? popover.close() : popover.open()
    padding: 6
    background: Rectangle {
        radius: 6
        color: button.down ? Theme.separatorColor : Theme.controlBackgroundColor
        border.width: 1
        border.color: Theme.separatorColor
    }
    Accessible.name: qsTr("Filters")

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
                spacing: 2
                Text {
                    objectName: "browseSummaryLine"
                    anchors.verticalCenter: parent.verticalCenter
                    text: button.model.summaryLine
                    font.pixelSize: 10
                    color: Theme.secondaryLabelColor
                }
                Repeater {
                    model: button.model.colorDots
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "browseColorDot_" + modelData.value
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: modelData.color
                        border.width: 0.5
                        border.color: Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.2)
                    }
                }
            }
        }
    }

    Popup {
        id: popover
        objectName: "filterPopover"
        y: button.height + 6
        x: Math.min(0, button.width - width)
        padding: 0
        width: 348
        height: Math.min(content.implicitHeight, (button.Window.window ? button.Window.window.height : 800) - 120)
        background: Rectangle {
            radius: 12
            color: Theme.controlBackgroundColor
            border.width: 1
            border.color: Theme.separatorColor
            // Clicks on the chips over the grid are not cards' taps.
            CardPromotionInteractionExclusion { anchors.fill: parent }
        }
        contentItem: Flickable {
            clip: true
            contentWidth: width
            contentHeight: content.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            FilterPopoverView {
                id: content
                width: 348
                model: button.model
            }
        }
    }
}
