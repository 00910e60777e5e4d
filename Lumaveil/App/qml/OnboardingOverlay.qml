// The first-run flow in a full-window overlay without close button. Dismissing it or finishing the flow
// completes the onboarding.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App
import "qrc:/lumaveil/foundation" as Foundation

Foundation.OverlayView {
    id: overlay
    objectName: "onboardingOverlay"

    required property AppNavigationModel navigation

    model: navigation.onboardingOverlay

    Column {
        objectName: "onboardingFlow"
        width: 520
        spacing: 20
        padding: 8

        Text {
            width: parent.width - 16
            text: "Welcome to Lumaveil"
            horizontalAlignment: Text.AlignHCenter
            font: Theme.largeTitleFont
            color: Theme.labelColor
        }
        Text {
            width: parent.width - 16
            text: "Live wallpapers for your desktop. Browse the catalog, collect your favourites and make your own."
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.bodyFont
            color: Theme.secondaryLabelColor
        }
        Button {
            objectName: "onboardingContinueButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Get Started"
            highlighted: true
            onClicked: overlay.navigation.completeOnboarding()
        }
    }
}
