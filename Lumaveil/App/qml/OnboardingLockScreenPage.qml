import QtQuick

// Lock-screen support, shown as the lock screen's tile, with what it does on this desktop.
Item {
    objectName: "onboardingLockScreenPage"

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 22
        OnboardingLockScreenMock {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 357
            height: 238
        }
        OnboardingPageTexts {
            width: parent.width
            spacing: 12
            title: qsTr("Lock Screen Support")
            subtitle: qsTr("With its helper connected, Lumaveil keeps your wallpapers' videos in its own folder; no Linux lock screen shows them. Turn it off in Settings and a still frame becomes your desktop picture.")
        }
    }
}
