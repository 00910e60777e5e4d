import QtQuick
import Tovrani.Product
import Lumaveil.App

// The first-run flow on the product shell's pager: welcome, styles, browse and lock screen, or the styles
// page alone when only interests are missing. complete() is the last button's press.
OnboardingView {
    id: root
    objectName: "onboardingFlow"

    // The host's onboarding manager; without one the flow follows the service container's.
    property QtObject onboardingManager: null
    property LumaveilOnboardingFlow flow: LumaveilOnboardingFlow { onboardingManager: root.onboardingManager }

    appName: "Lumaveil"
    appIcon: AboutWindowController.appIconURL
    completeButtonTitle: flow.completeButtonTitle
    configuration: flow.pagerConfiguration
    steps: flow.interestSelectionOnly ? [stylesStep] : [welcomeStep, stylesStep, browseStep, lockScreenStep]

    OnboardingContentStep {
        id: welcomeStep
        primaryButtonTitle: "Get Started"
        contentView: Component {
            OnboardingWelcomePage { appIcon: root.appIcon }
        }
    }
    OnboardingContentStep {
        id: stylesStep
        primaryButtonTitle: "Continue"
        isPrimaryButtonEnabled: root.flow.stylesButtonEnabled
        validationMessage: root.flow.stylesValidationMessage
        reservesValidationMessageSpace: true
        contentView: Component {
            OnboardingStylesPage { flow: root.flow }
        }
    }
    OnboardingContentStep {
        id: browseStep
        primaryButtonTitle: "Continue"
        contentView: Component {
            OnboardingBrowsePage {}
        }
    }
    OnboardingContentStep {
        id: lockScreenStep
        contentView: Component {
            OnboardingLockScreenPage {}
        }
    }
}
