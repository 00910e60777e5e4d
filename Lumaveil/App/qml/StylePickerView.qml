import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI

// Capsule chips of the style interests (each with its help text as tooltip) and, when asked, a
// "Select all" / "Clear" button. The owner's model applies the rules.
Column {
    id: root
    objectName: "stylePicker"

    // Maps with id, title, symbol, tooltip, selected.
    required property var chips
    property bool compact: false
    property bool showsBulkSelectionAction: false
    property string bulkLabel: ""
    signal toggled(string interestId)
    signal toggleAll()

    width: compact ? 340 : 360
    spacing: compact ? 0 : 18
    topPadding: compact ? 0 : 14

    FlowLayout {
        width: root.width
        spacing: 8
        // FlowLayoutAlignment: 1 centre, 2 trailing.
        alignment: root.compact ? 2 : 1
        // One chip per interest, kept across selection changes (a new chips list would rebuild them all,
        // and their selection animations would never run).
        Repeater {
            model: root.chips.length
            delegate: Rectangle {
                id: chip
                required property int index
                readonly property var modelData: root.chips[index]
                objectName: "styleChip_" + modelData.id
                readonly property bool selected: modelData.selected
                implicitWidth: row.implicitWidth + (root.compact ? 20 : 28)
                implicitHeight: row.implicitHeight + (root.compact ? 12 : 18)
                radius: height / 2
                color: selected ? Theme.controlAccentColor : Qt.alpha(Theme.secondaryLabelColor, 0.1)
                border.width: 1
                border.color: Qt.alpha(Theme.labelColor, selected ? 0 : 0.06)
                scale: selected ? 1.02 : 1
                Behavior on scale { SpringAnimation { spring: 4; damping: 0.5 } }
                Behavior on color { ColorAnimation { duration: 200 } }
                Row {
                    id: row
                    anchors.centerIn: parent
                    spacing: 8
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.symbol
                        size: root.compact ? 10 : 12
                        color: chip.selected ? "white" : Theme.labelColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.title
                        textFormat: Text.PlainText
                        font.pixelSize: root.compact ? 12 : 13
                        font.weight: Font.DemiBold
                        color: chip.selected ? "white" : Theme.labelColor
                    }
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.toggled(chip.modelData.id)
                }
                // Tab reaches each chip; Space or Enter toggles it.
                activeFocusOnTab: true
                Keys.onSpacePressed: root.toggled(chip.modelData.id)
                Keys.onReturnPressed: root.toggled(chip.modelData.id)
                Keys.onEnterPressed: root.toggled(chip.modelData.id)
                FocusRing { targetRadius: chip.radius }
                ToolTip.visible: area.containsMouse
                ToolTip.delay: 600
                ToolTip.text: modelData.tooltip
                Accessible.role: Accessible.CheckBox
                Accessible.checked: selected
                Accessible.name: modelData.title
            }
        }
    }
    Text {
        objectName: "styleBulkButton"
        visible: root.showsBulkSelectionAction
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.bulkLabel
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Theme.controlAccentColor
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            onClicked: root.toggleAll()
        }
    }
}
