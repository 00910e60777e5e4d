import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.UI

// Lumaveil.UI atmosphere: the showcase page, the aurora glow (toggle the sidebar inset), shimmering
// placeholders, paging and carousel buttons and the artwork atmosphere's colour layers.
Rectangle {
    id: root
    objectName: "uiAtmospherePage"

    color: Theme.underPageBackgroundColor

    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 20

        ShowcasePage {
            objectName: "galleryShowcase"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
        }

        ColumnLayout {
            Layout.preferredWidth: 360
            Layout.maximumWidth: 360
            Layout.fillHeight: true
            spacing: 14

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 220
                clip: true
                AuroraBackgroundView {
                    id: aurora
                    objectName: "galleryAurora"
                    anchors.fill: parent
                    leadingInset: sidebarShown.checked ? 120 : 0
                }
                Rectangle {
                    width: aurora.leadingInset
                    height: parent.height
                    color: Theme.isDark, Theme.materialColor(VisualEffectView.Material.Sidebar, false, true)
                }
                Switch { id: sidebarShown; anchors.right: parent.right; anchors.bottom: parent.bottom; text: "Sidebar" }
            }

            RowLayout {
                spacing: 12
                Repeater {
                    model: 3
                    Shimmer {
                        objectName: "galleryShimmer"
                        required property int index
                        Layout.preferredWidth: 104
                        Layout.preferredHeight: 66
                        bandWidth: 0.75
                        Rectangle { anchors.fill: parent; radius: 10; color: Theme.isDark ? "#3a3a3c" : "#d8d8dc" }
                    }
                }
            }

            RowLayout {
                spacing: 12
                PagingButton { objectName: "galleryPagingButton" }
                PagingButton { pointsRight: true }
                CarouselNavButton {}
                CarouselNavButton { pointsRight: true }
            }

            ArtworkAtmosphereBackground {
                objectName: "galleryArtworkAtmosphere"
                Layout.fillWidth: true
                Layout.fillHeight: true
                darkeningOpacity: 0.3
                Text {
                    anchors.centerIn: parent
                    text: "Artwork atmosphere"
                    color: Theme.labelColor
                    font.pixelSize: 15
                }
            }
        }
    }
}
