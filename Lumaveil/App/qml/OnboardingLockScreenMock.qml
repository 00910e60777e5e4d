import QtQuick
import Qt5Compat.GraphicalEffects as Effects
import Tovrani.Core

// The lock screen page's artwork: a tile with the lock screen's clock and padlock.
Item {
    id: root
    objectName: "onboardingLockScreenMock"

    implicitWidth: 357
    implicitHeight: 238

    Effects.DropShadow {
        anchors.fill: tile
        source: tile
        radius: 22
        samples: 45
        verticalOffset: 12
        color: Qt.rgba(0, 0, 0, 0.22)
    }
    OnboardingGradientShape {
        id: tile
        visible: false
        anchors.fill: parent
        radius: 28
        colors: [Qt.rgba(0.05, 0.07, 0.13, 1), Qt.rgba(0.10, 0.18, 0.32, 1), Qt.rgba(0.74, 0.42, 0.26, 1)]
    }
    Column {
        anchors.centerIn: parent
        spacing: 16
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: clock.implicitWidth
            height: clock.implicitHeight
            Effects.DropShadow {
                anchors.fill: clock
                source: clock
                radius: 10
                samples: 21
                verticalOffset: 6
                color: Qt.rgba(0, 0, 0, 0.22)
            }
            Text {
                id: clock
                objectName: "onboardingLockScreenClock"
                visible: false
                text: qsTr("10:09")
                font.pixelSize: 58
                font.bold: true
                color: "white"
            }
        }
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock.fill"
            size: 16
            color: Qt.rgba(1, 1, 1, 0.8)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 28
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.16)
    }
}
