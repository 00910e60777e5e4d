// The display-mode popover: "Mirrored Playback", then one row per display (or "All Displays" when
// mirrored) with, under the expanded row, that queue's playlist options.
import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

ColumnLayout {
    id: root
    objectName: "displayModePopover"

    required property DisplayModePopoverModel model

    spacing: 0
    implicitWidth: 260

    PopoverSection {
        title: qsTr("Display Mode")
        isFirst: true
        PopoverRow {
            objectName: "mirroredPlaybackRow"
            label: qsTr("Mirrored Playback")
            checked: root.model.isMirrored
            leadingIcon: "display.2"
            smallerIcon: true
            onClicked: root.model.toggleDisplayMode()
        }
    }

    PopoverSection {
        title: qsTr("Displays")
        isFirst: false
        Layout.bottomMargin: 8

        DisplayRowAllDisplays {
            objectName: "allDisplaysRow"
            visible: root.model.isMirrored
            Layout.fillWidth: true
            row: root.model.allDisplaysRow
            onExpand: root.model.toggleMirroredExpanded()
        }
        PlaylistOptionsPanel {
            objectName: "allDisplaysOptions"
            visible: root.model.isMirrored && root.model.allDisplaysRow.isExpanded
            Layout.fillWidth: true
            isShuffled: root.model.allDisplaysRow.isShuffled
            options: root.model.allDisplaysRow.options
            onToggleShuffle: root.model.toggleMirroredShuffle()
            onSelectMode: (option) => root.model.selectMirroredPlaybackMode(option)
        }

        Repeater {
            model: root.model.isMirrored ? [] : root.model.displayRows
            delegate: ColumnLayout {
                id: group
                required property var modelData
                required property int index
                objectName: "displayGroup_" + index
                spacing: 0
                Layout.fillWidth: true

                DisplayRowItem {
                    objectName: "displayRow_" + group.index
                    Layout.fillWidth: true
                    row: group.modelData
                    onToggle: root.model.pressDisplay(group.index)
                    onExpand: root.model.toggleExpanded(group.index)
                }
                PlaylistOptionsPanel {
                    objectName: "displayOptions_" + group.index
                    visible: group.modelData.isExpanded
                    Layout.fillWidth: true
                    isShuffled: group.modelData.isShuffled
                    options: group.modelData.options
                    onToggleShuffle: root.model.toggleShuffle(group.index)
                    onSelectMode: (option) => root.model.selectPlaybackMode(group.index, option)
                }
            }
        }
    }
}
