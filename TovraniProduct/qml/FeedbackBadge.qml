import QtQuick
import Tovrani.Core

// A status or category chip: its title in capitals on a tint of its colour.
Rectangle {
    id: root
    objectName: "feedbackBadge"

    // A status ("pending", "open", "completed", "rejected") or a category ("bug", "feature", "spam").
    required property string value
    required property string label

    readonly property color tint: {
        const dark = Theme.isDark
        switch (value) {
        case "pending":
        case "bug": return dark ? "#FF9F0A" : "#FF9500"
        case "open": return dark ? "#0A84FF" : "#007AFF"
        case "completed": return dark ? "#32D74B" : "#28CD41"
        case "rejected": return dark ? "#FF453A" : "#FF3B30"
        case "feature": return dark ? "#BF5AF2" : "#AF52DE"
        default: return dark ? "#98989D" : "#8E8E93"
        }
    }

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    radius: 4
    color: Qt.alpha(tint, 0.15)

    Text {
        id: text
        anchors.centerIn: parent
        text: root.label.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: root.tint
    }
}
