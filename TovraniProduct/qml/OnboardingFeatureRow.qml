import QtQuick
import Tovrani.Core
import Tovrani.Product

// An introduction page's feature: the symbol on a coloured disc beside its title and description.
Row {
    id: row
    objectName: "onboardingFeatureRow"

    required property OnboardingFeature feature

    spacing: 16

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 20
        color: row.feature.color
        Icon {
            anchors.centerIn: parent
            name: row.feature.icon
            size: 20
            color: "white"
        }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - 40 - row.spacing
        spacing: 4
        Text {
            width: parent.width
            text: row.feature.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.labelColor
        }
        Text {
            width: parent.width
            text: row.feature.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.labelColor
            opacity: 0.8
        }
    }
}
