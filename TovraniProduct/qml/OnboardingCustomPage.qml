import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Tovrani.Product

// A custom page: its headings over the caller's view, then the action block at the bottom.
Item {
    id: page
    objectName: "onboardingCustomPage"

    required property OnboardingPager pager
    required property int index
    required property OnboardingStep step
    required property OnboardingViewConfiguration configuration

    readonly property string title: step ? step.title : ""
    readonly property string subtitle: step ? step.subtitle : ""

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "onboardingCustomHeader"
            Layout.fillWidth: true
            spacing: page.title.length === 0 ? 28 : page.configuration.customHeaderSpacing

            Column {
                Layout.fillWidth: true
                spacing: 10

                Text {
                    objectName: "onboardingEyebrow"
                    visible: page.subtitle.length > 0 && page.title.length > 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.subtitle.toUpperCase()
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                    color: Theme.secondaryLabelColor
                }
                Text {
                    objectName: "onboardingSubtitleHeading"
                    visible: page.subtitle.length > 0 && page.title.length === 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 392)
                    bottomPadding: 4
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.subtitle
                    textFormat: Text.PlainText
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    color: Theme.labelColor
                }
                Text {
                    objectName: "onboardingCustomTitle"
                    visible: page.title.length > 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 392)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.title
                    textFormat: Text.PlainText
                    font.pixelSize: 30
                    font.bold: true
                    color: Theme.labelColor
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 392)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.step ? page.step.description : ""
                    textFormat: Text.PlainText
                    font.pointSize: Theme.title3Font.pointSize
                    color: Theme.labelColor
                    opacity: 0.8
                }
            }
            Loader {
                objectName: "onboardingCustomContent"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                sourceComponent: page.step ? page.step.contentView : null
            }
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 24 }

        OnboardingActionBlock {
            Layout.fillWidth: true
            pager: page.pager
            index: page.index
            configuration: page.configuration
        }
    }
}
