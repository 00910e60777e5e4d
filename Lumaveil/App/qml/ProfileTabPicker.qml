// The segmented picker of the profile tabs.
import QtQuick
import Tovrani.Core

Rectangle {
    id: picker
    objectName: "profileTabPicker"
    property var tabs: []
    property string selected
    signal picked(string tab)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: 26
    radius: 7
    color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)

    Row {
        id: segments
        anchors.centerIn: parent
        spacing: 0
        Repeater {
            model: picker.tabs
            Rectangle {
                required property string modelData
                objectName: "profileTab_" + modelData
                readonly property bool isSelected: modelData === picker.selected
                width: label.implicitWidth + 28
                height: 22
                radius: 5
                color: isSelected ? (Theme.isDark ? Qt.rgba(1, 1, 1, 0.18) : "white") : "transparent"
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: parent.modelData
                    font.pixelSize: 12
                    font.weight: parent.isSelected ? Font.DemiBold : Font.Normal
                    color: Theme.labelColor
                }
                TapHandler { onTapped: picker.picked(parent.modelData) }
            }
        }
    }
}
