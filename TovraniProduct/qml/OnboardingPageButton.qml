import QtQuick
import Tovrani.Product

// A pager page's primary button: its title and enabled state come from the pager, its width from the
// page and the configuration's greatest action width.
PrimaryButton {
    id: button
    objectName: "onboardingButton" + index

    required property OnboardingPager pager
    required property int index
    required property OnboardingViewConfiguration configuration
    // The width the page offers.
    property real offeredWidth: 0

    width: configuration.actionMaxWidth > 0 ? Math.min(offeredWidth, configuration.actionMaxWidth) : offeredWidth
    text: pager.revision >= 0 ? pager.buttonTitle(index) : ""
    enabled: pager.revision >= 0 && pager.isButtonEnabled(index)
    onClicked: pager.press(index)
}
