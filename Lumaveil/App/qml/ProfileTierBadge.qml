// The tier badge: the diamond symbol in the tier's badge gradient and the tier's name, on a tinted,
// outlined rounded rectangle. `compact` is the toolbar's smaller form.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Item {
    id: badge
    property string tierName
    property var colors: []
    property bool compact: false
    readonly property color firstColor: colors.length > 0 ? colors[0] : "gray"
    readonly property color lastColor: colors.length > 0 ? colors[colors.length - 1] : "gray"

    implicitWidth: row.implicitWidth + (compact ? 12 : 20)
    implicitHeight: row.implicitHeight + (compact ? 4 : 8)

    Rectangle {
        anchors.fill: parent
        radius: badge.compact ? 5 : 8
        color: Qt.rgba(badge.firstColor.r, badge.firstColor.g, badge.firstColor.b, 0.1)
        border.width: 1
        border.color: Qt.rgba(badge.firstColor.r, badge.firstColor.g, badge.firstColor.b, 0.3)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: badge.compact ? 4 : 6
        ProfileDiamondSymbol {
            anchors.verticalCenter: parent.verticalCenter
            size: badge.compact ? 8 : 10
            colors: badge.colors
        }
        Text {
            objectName: "tierBadgeName"
            anchors.verticalCenter: parent.verticalCenter
            text: badge.tierName
            font.pixelSize: badge.compact ? 11 : Theme.calloutFont.pixelSize
            font.weight: Font.DemiBold
            color: Theme.labelColor
        }
    }
}
