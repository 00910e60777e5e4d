import QtQuick

// Lock-screen support, shown as the lock screen's tile.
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
            title: qsTr("Lock Screen support")
            subtitle: qsTr("Your selected lumaveil keeps playing on the Lock Screen, just like a native wallpaper.")
        }
    }
}
