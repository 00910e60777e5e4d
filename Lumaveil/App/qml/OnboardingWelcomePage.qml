import QtQuick

// The first page: the glowing application icon and the welcome.
Item {
    id: page
    objectName: "onboardingWelcomePage"

    property url appIcon

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 26
        OnboardingWindowIconMock {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 390
            height: 195
            appIcon: page.appIcon
        }
        OnboardingPageTexts {
            width: parent.width
            spacing: 14
            title: qsTr("Welcome to Lumaveil")
            subtitle: qsTr("Bring your desktop to life with beautiful animated wallpapers.")
            subtitleSize: 16
            subtitleMaxWidth: 390
        }
    }
}
