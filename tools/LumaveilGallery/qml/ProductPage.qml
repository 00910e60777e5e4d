import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Tovrani.Product

// Tovrani.Product: the onboarding pager, the aurora, a notice card and the primary button.
Rectangle {
    id: root
    objectName: "productPage"

    color: Theme.underPageBackgroundColor

    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 20

        Rectangle {
            objectName: "productOnboarding"
            Layout.preferredWidth: pager.width
            Layout.preferredHeight: pager.height
            Layout.alignment: Qt.AlignTop
            radius: 20
            color: (Theme.isDark, Theme.materialColor(6))
            border.color: Theme.separatorColor

            OnboardingView {
                id: pager
                appName: "Lumaveil"
                appIcon: AboutWindowController.appIconURL
                completeButtonTitle: "Get Started"
                configuration: OnboardingViewConfiguration { showsPageIndicator: true; pageIndicatorBottomPadding: 12 }
                onComplete: pager.visible = true
                steps: [
                    OnboardingHighlightStep {
                        title: "Live wallpapers"
                        subtitle: "Motion on the desktop"
                        description: "Pictures that move gently behind your windows."
                        artworkSystemName: "sparkles"
                        artworkGradient: [Theme.lumaveilBlue, Theme.lumaveilPink]
                        badge: "NEW"
                    },
                    OnboardingIntroStep {
                        OnboardingFeature { icon: "square.grid.2x2"; title: "Browse"; description: "The catalog by category"; color: Theme.lumaveilBlue }
                        OnboardingFeature { icon: "heart.fill"; title: "Favourites"; description: "Keep what you like"; color: Theme.lumaveilPink }
                    }
                ]
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            spacing: 16

            Rectangle {
                objectName: "productAurora"
                Layout.fillWidth: true
                Layout.preferredHeight: 220
                radius: 16
                clip: true
                color: Theme.windowBackgroundColor
                AuroraView {
                    anchors.fill: parent
                    speed: 0.25
                    spots: [Theme.lumaveilBlue, Theme.lumaveilPink, Theme.lumaveilSalmon, Theme.lumaveilTeal]
                    opacity: Theme.isDark ? 0.6 : 0.45
                }
                Text {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 16
                    text: "AuroraView"
                    font.pointSize: Theme.title2Font.pointSize
                    font.weight: Font.DemiBold
                    color: Theme.labelColor
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16

                Rectangle {
                    objectName: "productNoticeCard"
                    Layout.preferredWidth: notice.width
                    Layout.preferredHeight: notice.height
                    radius: 20
                    color: (Theme.isDark, Theme.materialColor(6))
                    border.color: Theme.separatorColor
                    NoticeView {
                        id: notice
                        notice: ({ id: "gallery", title: "New wallpapers", message: "Twelve new lumaveils arrived in the catalog.",
                                   symbol: "sparkles", buttonTitle: "Take a Look" })
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: 12
                    PrimaryButton { objectName: "productPrimaryButton"; Layout.preferredWidth: 220; text: "Continue" }
                    PrimaryButton { Layout.preferredWidth: 220; text: "Disabled"; enabled: false }
                }
            }
        }
    }
}
