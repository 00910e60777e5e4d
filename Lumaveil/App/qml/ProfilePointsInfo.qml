// "Points & Tiers": how points are earned and the five tiers with their point ranges.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

Column {
    id: info
    objectName: "pointsInfo"
    property var tierRows: []
    width: 260
    spacing: 12

    Text {
        text: qsTr("Points & Tiers")
        font: Theme.headlineFont
        color: Theme.labelColor
    }
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: qsTr("Earn points through downloads, likes on your submissions, and other activity. Points determine your tier rank.")
        font: Theme.subheadlineFont
        color: Theme.secondaryLabelColor
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.separatorColor
    }
    Column {
        width: parent.width
        spacing: 8
        Repeater {
            model: info.tierRows
            Item {
                required property var modelData
                objectName: "tierRow_" + modelData.name
                width: parent.width
                height: 18
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    ProfileDiamondSymbol {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 12
                        horizontal: true
                        colors: modelData.colors
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.name
                        font.pixelSize: Theme.subheadlineFont.pixelSize
                        font.weight: Font.Medium
                        color: Theme.labelColor
                    }
                }
                Text {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.range
                    font: Theme.captionFont
                    color: Theme.secondaryLabelColor
                }
            }
        }
    }
}
