// The segmented picker of the profile tabs. The keyboard: one Tab stop, with its ring around the row;
// Left and Right pick the neighbouring tab.
import QtQuick
import Tovrani.Core

Rectangle {
    id: picker
    objectName: "profileTabPicker"
    property var tabs: []
    property string selected
    signal picked(string tab)

    // It takes its own arrows (a page's key monitor leaves them to it).
    readonly property bool handlesOwnKeys: true
    activeFocusOnTab: enabled && tabs.length > 0
    Accessible.role: Accessible.PageTabList
    function step(offset) {
        const next = tabs.indexOf(selected) + offset
        if (next >= 0 && next < tabs.length)
            picked(tabs[next])
    }
    Keys.onLeftPressed: step(LayoutMirroring.enabled ? 1 : -1)
    Keys.onRightPressed: step(LayoutMirroring.enabled ? -1 : 1)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: 26
    radius: 7
    color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)

    FocusRing {
        objectName: "profileTabPickerFocusRing"
        targetRadius: picker.radius
    }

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
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData
                Accessible.checked: isSelected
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
