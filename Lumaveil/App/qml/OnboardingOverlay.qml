// The first-run flow in a full-window overlay without close button. Dismissing it or finishing the flow
// completes the onboarding. In a window too low for the card the flow is scaled down to fit. The card
// keeps the keyboard's focus while it shows: Tab cycles through its controls and no key reaches the page
// behind; Escape dismisses only a card that has a close button.
import QtQuick
import Tovrani.Core
import Tovrani.Product
import Lumaveil.App
import "qrc:/lumaveil/foundation" as Foundation

Foundation.OverlayView {
    id: overlay
    objectName: "onboardingOverlay"

    required property AppNavigationModel navigation
    // Kept free above and below the card.
    readonly property real fitMargin: 16

    model: navigation.onboardingOverlay
    cardColor: (Theme.isDark, Theme.materialColor(6))
    cardBorderColor: Qt.rgba(1, 1, 1, Theme.isDark ? 0.12 : 0.2)
    closeButtonColor: Theme.labelColor
    closeGlyphColor: Theme.windowBackgroundColor

    ModalFocusScope {
        id: fitted
        objectName: "onboardingFit"
        active: overlay.visible
        onEscapePressed: if (overlay.model.showCloseButton) overlay.model.pressClose()
        readonly property real fit: overlay.height > 0 ? Math.max(0.1, Math.min(1, (overlay.height - 2 * overlay.fitMargin) / flowView.implicitHeight)) : 1
        width: flowView.implicitWidth * fit
        height: flowView.implicitHeight * fit

        OnboardingFlowView {
            id: flowView
            focus: true
            transformOrigin: Item.TopLeft
            scale: fitted.fit
            onboardingManager: overlay.navigation.onboardingManager
            onComplete: overlay.navigation.completeOnboarding()
        }
    }
}
