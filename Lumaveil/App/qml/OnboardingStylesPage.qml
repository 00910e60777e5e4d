import QtQuick
import Lumaveil.App

// The styles page: the interests as chips, at least three to go on (the page's button enforces it).
Item {
    id: page
    objectName: "onboardingStylesPage"

    required property LumaveilOnboardingFlow flow

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 20
        OnboardingPageTexts {
            width: parent.width
            spacing: 10
            title: qsTr("Pick your style")
            subtitle: page.flow.stylesSubtitle
        }
        Item {
            width: parent.width
            height: picker.implicitHeight
            StylePickerView {
                id: picker
                anchors.horizontalCenter: parent.horizontalCenter
                chips: page.flow.chips
                showsBulkSelectionAction: true
                bulkLabel: page.flow.bulkLabel
                onToggled: interestId => page.flow.toggle(interestId)
                onToggleAll: page.flow.toggleAll()
            }
        }
    }
}
