import QtQuick
import Tovrani.Core
import Tovrani.Product

// The introduction: the application icon and the welcome titles, the features, and the button.
Item {
    id: page
    objectName: "onboardingIntroPage"

    required property OnboardingPager pager
    required property int index
    required property OnboardingStep step
    required property OnboardingViewConfiguration configuration
    required property string appName
    required property url appIcon

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: page.configuration.introSectionSpacing

        Column {
            width: parent.width
            spacing: page.configuration.introHeroSpacing

            // A negative top padding pulls the icon up.
            Item {
                visible: page.appIcon.toString().length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: page.configuration.introIconSize
                height: page.configuration.introIconSize + page.configuration.introTopPadding
                Rectangle {
                    y: page.configuration.introTopPadding + 4
                    width: parent.width
                    height: page.configuration.introIconSize
                    radius: page.configuration.introIconCornerRadius
                    color: Qt.rgba(0, 0, 0, 0.1)
                }
                Image {
                    objectName: "onboardingAppIcon"
                    y: page.configuration.introTopPadding
                    width: page.configuration.introIconSize
                    height: page.configuration.introIconSize
                    source: page.appIcon
                    sourceSize: Qt.size(width * 2, height * 2)
                    fillMode: Image.Stretch
                    smooth: true
                }
            }
            Column {
                width: parent.width
                spacing: page.configuration.introTitleSpacing
                Text {
                    objectName: "onboardingWelcomeTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Welcome to %1").arg(page.appName)
                    textFormat: Text.PlainText
                    font.pointSize: Theme.largeTitleFont.pointSize
                    font.bold: true
                    color: Theme.labelColor
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Let's start enhancing your desktop experience!")
                    textFormat: Text.PlainText
                    font.pointSize: Theme.title3Font.pointSize
                    color: Theme.labelColor
                    opacity: 0.7
                }
            }
        }

        Column {
            objectName: "onboardingFeatures"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, page.configuration.introFeatureMaxWidth)
            spacing: page.configuration.introFeatureSpacing
            Repeater {
                model: page.step ? page.step.features : []
                delegate: OnboardingFeatureRow {
                    required property OnboardingFeature modelData
                    width: parent.width
                    feature: modelData
                }
            }
        }

        OnboardingPageButton {
            anchors.horizontalCenter: parent.horizontalCenter
            pager: page.pager
            index: page.index
            configuration: page.configuration
            offeredWidth: page.width
        }
    }
}
