import QtQuick
import QtQuick.Layouts
import Tovrani.Product

// A content page: the caller's view filling the page above the action block.
Item {
    id: page
    objectName: "onboardingContentPage"

    required property OnboardingPager pager
    required property int index
    required property OnboardingStep step
    required property OnboardingViewConfiguration configuration

    ColumnLayout {
        anchors.fill: parent
        spacing: page.configuration.actionSpacing

        Loader {
            objectName: "onboardingContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: page.step ? page.step.contentView : null
        }
        OnboardingActionBlock {
            Layout.fillWidth: true
            pager: page.pager
            index: page.index
            configuration: page.configuration
            usesMessageRow: true
        }
    }
}
