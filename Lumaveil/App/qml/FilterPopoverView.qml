// The filter popover's content: the sort order and the five filters, each a wrapping row of chips.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.App

Item {
    id: root
    objectName: "filterPopoverView"

    required property BrowsePageModel model

    implicitWidth: 348
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 16

        Repeater {
            model: root.model.sections
            delegate: ColumnLayout {
                id: section
                required property var modelData
                required property int index
                objectName: "filterSection_" + modelData.key
                Layout.fillWidth: true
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
                        objectName: "filterClear_" + section.modelData.key
                        visible: section.modelData.clearable
                        implicitWidth: clearText.implicitWidth
                        implicitHeight: clearText.implicitHeight
                        contentItem: Text {
                            id: clearText
                            text: qsTr("Clear")
                            font.pixelSize: 11
                            color: Theme.secondaryLabelColor
                        }
                        onClicked: root.model.clear(section.modelData.key)
                    }
                }

                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: section.modelData.chips
                        delegate: FilterChip {
                            required property var modelData
                            objectName: "filterChip_" + section.modelData.key + "_" + modelData.value
                            title: modelData.title
                            tooltip: modelData.tooltip
                            isSelected: modelData.selected
                            hasSwatch: modelData.swatch !== undefined
                            swatch: modelData.swatch !== undefined ? modelData.swatch : "transparent"
                            onClicked: root.model.toggle(section.modelData.key, modelData.value)
                        }
                    }
                }
            }
        }
    }
}
