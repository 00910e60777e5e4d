// One counter of the profile header: its number (a shimmer while it loads) above its label. The number
// counts up when the page's statistics arrive.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Column {
    id: item
    property string label
    // Digits, "-" or empty while loading.
    property string value
    property bool loading: false
    property bool countsUp: false
    spacing: 2

    property real shown: Number(value)
    Behavior on shown {
        enabled: item.countsUp
        NumberAnimation { duration: 800; easing.type: Easing.OutCubic }
    }

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(valueText.implicitWidth, shimmer.width)
        height: Math.max(valueText.implicitHeight, 20)
        ProfileShimmerPlaceholder {
            id: shimmer
            anchors.centerIn: parent
            visible: item.loading
            blockWidth: 30
            blockHeight: 20
        }
        Text {
            id: valueText
            objectName: "statValue_" + item.label
            anchors.centerIn: parent
            visible: !item.loading
            text: /^[0-9]+$/.test(item.value) ? String(Math.round(item.shown)) : item.value
            font.pixelSize: Theme.title3Font.pixelSize
            font.weight: Font.DemiBold
            color: Theme.labelColor
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: item.label
        font: Theme.captionFont
        color: Theme.secondaryLabelColor
    }
}
