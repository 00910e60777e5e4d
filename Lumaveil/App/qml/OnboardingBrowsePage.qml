import QtQuick

// The community catalogue, shown as a miniature application window.
Item {
    objectName: "onboardingBrowsePage"

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 20
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 320
            height: 204
            OnboardingBrowserMock {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -12
                width: 400
                height: 255
                scale: 0.8
                selectedCardIndex: 1
            }
        }
        OnboardingPageTexts {
            width: parent.width
            spacing: 12
            title: qsTr("Browse the Community")
            subtitle: qsTr("Find your favorite lumaveils via curated collections, or make your own.")
        }
    }
}
