import QtQuick

// One preview card of the browse artwork: a gradient tile named after the lumaveil it stands for, lifted
// and outlined while selected.
Item {
    id: card
    objectName: "onboardingPreviewCard" + index

    property bool isSelected: false
    property int index: 0

    readonly property var look: index === 1 ? { title: qsTr("Japanese Garden"), colors: [Qt.rgba(0.08, 0.20, 0.13, 1), Qt.rgba(0.44, 0.60, 0.39, 1), Qt.rgba(0.82, 0.78, 0.55, 1)] }
        : index === 2 ? { title: qsTr("Cosmic Void"), colors: [Qt.rgba(0.03, 0.04, 0.12, 1), Qt.rgba(0.20, 0.22, 0.42, 1), Qt.rgba(0.91, 0.73, 0.53, 1)] }
        : { title: qsTr("Moonrise"), colors: [Qt.rgba(0.05, 0.10, 0.17, 1), Qt.rgba(0.27, 0.38, 0.58, 1), Qt.rgba(0.73, 0.31, 0.25, 1)] }
    readonly property string title: look.title

    implicitHeight: 78
    scale: isSelected ? 1.06 : 1

    OnboardingGradientShape {
        anchors.fill: parent
        radius: 12
        colors: card.look.colors
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.55) }
        }
    }
    Text {
        objectName: "onboardingPreviewCardTitle"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 9
        text: card.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 9
        font.bold: true
        color: "white"
    }
    Rectangle {
        objectName: "onboardingPreviewCardBorder"
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: card.isSelected ? 2 : 1
        border.color: Qt.rgba(1, 1, 1, card.isSelected ? 0.88 : 0.14)
    }
}
