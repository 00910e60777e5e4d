import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Tovrani.Core
import Lumaveil.UI

// Capsule chips of the style interests (each with its help text as tooltip) and, when asked, a
// "Select all" / "Clear" button. The owner's model applies the rules. Chips and button take the keyboard's
// focus (Tab), show it as a ring and act on Space, Return and Enter.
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
            delegate: T.AbstractButton {
                id: chip
                required property int index
                readonly property var modelData: root.chips[index]
                objectName: "styleChip_" + modelData.id
                readonly property bool selected: modelData.selected
                implicitWidth: row.implicitWidth + (root.compact ? 20 : 28)
                implicitHeight: row.implicitHeight + (root.compact ? 12 : 18)
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                scale: selected ? 1.02 : 1
                Behavior on scale { SpringAnimation { spring: 4; damping: 0.5 } }
                background: Rectangle {
                    radius: height / 2
                    color: chip.selected ? Theme.controlAccentColor : Qt.alpha(Theme.secondaryLabelColor, 0.1)
                    border.width: 1
                    border.color: Qt.alpha(Theme.labelColor, chip.selected ? 0 : 0.06)
                    Behavior on color { ColorAnimation { duration: 200 } }
                    FocusRing {
                        active: chip.visualFocus
                        targetRadius: height / 2
                    }
                }
                contentItem: Item {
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
                }
                onClicked: root.toggled(chip.modelData.id)
                Keys.onReturnPressed: event => { if (!event.isAutoRepeat) root.toggled(chip.modelData.id) }
                Keys.onEnterPressed: event => { if (!event.isAutoRepeat) root.toggled(chip.modelData.id) }
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: modelData.tooltip
                Accessible.role: Accessible.CheckBox
                Accessible.checked: selected
                Accessible.name: modelData.title
            }
        }
    }
    T.AbstractButton {
        id: bulk
        objectName: "styleBulkButton"
        visible: root.showsBulkSelectionAction
        anchors.horizontalCenter: parent.horizontalCenter
        focusPolicy: Qt.TabFocus
        // The label's own size; a press a little beside it still counts (the mouse area below).
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        text: root.bulkLabel
        contentItem: Text {
            id: label
            text: bulk.text
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Theme.controlAccentColor
        }
        background: FocusRing {
            active: bulk.visualFocus
            targetRadius: 3
        }
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            onClicked: root.toggleAll()
        }
        onClicked: root.toggleAll()
        Keys.onReturnPressed: event => { if (!event.isAutoRepeat) root.toggleAll() }
        Keys.onEnterPressed: event => { if (!event.isAutoRepeat) root.toggleAll() }
        Accessible.role: Accessible.Button
        Accessible.name: root.bulkLabel
    }
}
