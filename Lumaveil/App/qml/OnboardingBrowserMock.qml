import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects as Effects
import Tovrani.Core

// The browse page's artwork: a miniature dark application window with a hero banner and three preview
// cards, the middle one selected. Its colours do not follow the appearance.
Item {
    id: root
    objectName: "onboardingBrowserMock"

    property int selectedCardIndex: 1

    implicitWidth: 400
    implicitHeight: 255

    Effects.DropShadow {
        anchors.fill: windowShape
        source: windowShape
        radius: 22
        samples: 45
        verticalOffset: 12
        color: Qt.rgba(0, 0, 0, 0.22)
    }
    OnboardingGradientShape {
        id: windowShape
        visible: false
        anchors.fill: parent
        radius: 22
        colors: [Qt.rgba(0.06, 0.08, 0.12, 1), Qt.rgba(0.13, 0.17, 0.29, 1), Qt.rgba(0.18, 0.14, 0.12, 1)]
    }
    Rectangle {
        anchors.fill: parent
        radius: 22
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 16

        // A neutral title bar: the sidebar toggle, the title, and monochrome window controls.
        RowLayout {
            objectName: "onboardingBrowserTitleBar"
            Layout.fillWidth: true
            spacing: 10
            Icon {
                name: "sidebar.left"
                size: 13
                color: Qt.rgba(1, 1, 1, 0.58)
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Lumaveil"
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, 0.58)
            }
            Repeater {
                model: ["minus", "rectangle", "xmark"]
                delegate: Icon {
                    required property string modelData
                    name: modelData
                    size: 10
                    color: Qt.rgba(1, 1, 1, 0.58)
                }
            }
        }
        // The banner takes the height the other rows leave (at most 132), so the window holds its content.
        Item {
            objectName: "onboardingBrowserHero"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumHeight: 132
            OnboardingGradientShape {
                anchors.fill: parent
                radius: 16
                colors: [Qt.rgba(0.08, 0.22, 0.33, 1), Qt.rgba(0.86, 0.40, 0.29, 1), Qt.rgba(0.98, 0.75, 0.36, 1)]
            }
            Column {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 14
                spacing: 3
                Text {
                    text: qsTr("Discover")
                    font.pixelSize: 20
                    font.bold: true
                    color: "white"
                }
                Text {
                    text: qsTr("Popular this week")
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Qt.rgba(1, 1, 1, 0.72)
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: 3
                delegate: OnboardingPreviewCard {
                    required property int modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 78
                    index: modelData
                    isSelected: modelData === root.selectedCardIndex
                    z: isSelected ? 1 : 0
                }
            }
        }
    }
}
