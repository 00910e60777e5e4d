// The first-run flow in a full-window overlay without close button. Dismissing it or finishing the flow
// completes the onboarding. Until the first-run flow's own pages exist, the pager shows one introduction.
import QtQuick
import Tovrani.Core
import Tovrani.Product
import Lumaveil.App
import "qrc:/lumaveil/foundation" as Foundation

Foundation.OverlayView {
    id: overlay
    objectName: "onboardingOverlay"

    required property AppNavigationModel navigation

    model: navigation.onboardingOverlay
    cardColor: (Theme.isDark, Theme.materialColor(6))
    cardBorderColor: Qt.rgba(1, 1, 1, Theme.isDark ? 0.12 : 0.2)
    closeButtonColor: Theme.labelColor
    closeGlyphColor: Theme.windowBackgroundColor

    OnboardingView {
        objectName: "onboardingFlow"
        appName: "Lumaveil"
        appIcon: AboutWindowController.appIconURL
        completeButtonTitle: "Get Started"
        onComplete: overlay.navigation.completeOnboarding()
        steps: [
            OnboardingIntroStep {
                OnboardingFeature {
                    icon: "sparkles"
                    title: "Live wallpapers"
                    description: "Moving pictures behind your windows, played by a light agent of their own."
                    color: Theme.lumaveilBlue
                }
                OnboardingFeature {
                    icon: "square.grid.2x2"
                    title: "Browse the catalog"
                    description: "Discover wallpapers by category and keep your favourites in your library."
                    color: Theme.lumaveilPink
                }
                OnboardingFeature {
                    icon: "wand.and.stars"
                    title: "Make your own"
                    description: "Turn a video of your own into a lumaveil and share it."
                    color: Theme.lumaveilTeal
                }
            }
        ]
    }
}
