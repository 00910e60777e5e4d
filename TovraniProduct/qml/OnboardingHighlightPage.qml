import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tovrani.Core
import Tovrani.Product

// A highlight: the artwork (the step's video, else its view, else a gradient tile with its symbol and
// subtitle) above the badge, title and description, and the button at the bottom of the page.
Item {
    id: page
    objectName: "onboardingHighlightPage"

    required property OnboardingPager pager
    required property int index
    required property OnboardingStep step
    required property OnboardingViewConfiguration configuration

    readonly property int artwork: pager.revision >= 0 ? pager.artwork(index) : OnboardingPager.None

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            spacing: page.configuration.highlightSectionSpacing

            Item {
                objectName: "onboardingArtwork"
                Layout.fillWidth: true
                Layout.preferredHeight: page.configuration.highlightArtworkHeight

                // The soft shadow under every form of artwork.
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 5
                    anchors.bottomMargin: -5
                    radius: 20
                    color: Qt.rgba(0, 0, 0, 0.1)
                }

                // The video draws its own frames cut to the rounded tile: no layer, no extra pass per frame.
                Loader {
                    anchors.fill: parent
                    active: page.artwork === OnboardingPager.Video
                    sourceComponent: Item {
                        VideoPlayerView {
                            id: video
                            objectName: "onboardingVideo"
                            anchors.fill: parent
                            url: page.pager.videoUrl(page.index)
                            playing: Onboarding.pageIsCurrent
                        }
                        ShaderEffect {
                            anchors.fill: parent
                            visible: !!video.textureSource
                            property variant source: video.textureSource
                            property size size: Qt.size(width, height)
                            property real radius: 20
                            property real flipY: 1
                            fragmentShader: "qrc:/qt-project.org/imports/Tovrani/Product/shaders/roundedtexture.frag.qsb"
                        }
                    }
                }

                Item {
                    id: clipped
                    anchors.fill: parent
                    visible: page.artwork === OnboardingPager.View
                    layer.enabled: visible
                    layer.effect: OpacityMask {
                        maskSource: Rectangle { width: clipped.width; height: clipped.height; radius: 20 }
                    }

                    Loader {
                        objectName: "onboardingArtworkView"
                        anchors.fill: parent
                        active: page.artwork === OnboardingPager.View
                        sourceComponent: page.step ? page.step.artworkView : null
                    }
                }

                OnboardingGradientTile {
                    objectName: "onboardingGradientTile"
                    anchors.fill: parent
                    visible: page.artwork === OnboardingPager.Gradient
                    colors: page.step ? page.step.artworkGradient : []

                    Column {
                        anchors.centerIn: parent
                        spacing: 12
                        Icon {
                            objectName: "onboardingArtworkSymbol"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: !!page.step && page.step.artworkSystemName.length > 0
                            name: page.step ? page.step.artworkSystemName : ""
                            size: 48
                            color: "white"
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: page.step ? page.step.subtitle : ""
                            textFormat: Text.PlainText
                            font.pointSize: Theme.title2Font.pointSize
                            font.weight: Font.DemiBold
                            color: "white"
                        }
                    }
                }
            }

            Column {
                Layout.fillWidth: true
                spacing: 16

                Column {
                    width: parent.width
                    spacing: 10
                    Rectangle {
                        objectName: "onboardingBadge"
                        visible: !!page.step && page.step.badge.length > 0
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: badgeText.implicitWidth + 16
                        height: badgeText.implicitHeight + 8
                        radius: 6
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Qt.rgba(0, 0.48, 1, 1) }
                            GradientStop { position: 1; color: Qt.rgba(0, 0.48, 1, 0.8) }
                        }
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: page.step ? page.step.badge : ""
                            textFormat: Text.PlainText
                            font.pointSize: Theme.captionFont.pointSize
                            font.bold: true
                            color: "white"
                        }
                    }
                    Text {
                        objectName: "onboardingHighlightTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: page.step ? page.step.title : ""
                        textFormat: Text.PlainText
                        font.pointSize: Theme.titleFont.pointSize
                        font.bold: true
                        color: Theme.labelColor
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 330)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.step ? page.step.description : ""
                    textFormat: Text.PlainText
                    font.pointSize: Theme.title3Font.pointSize
                    color: Theme.labelColor
                    opacity: 0.8
                }
            }
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }

        OnboardingPageButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: width
            pager: page.pager
            index: page.index
            configuration: page.configuration
            offeredWidth: page.width
        }
    }
}
