import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.UI

// Lumaveil.UI: the hero carousel, the collection grid, headers, flow chips, popover rows and empty state.
Rectangle {
    id: root
    objectName: "uiPage"

    color: Theme.underPageBackgroundColor

    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 20

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 12

            HeroCarouselView {
                Layout.fillWidth: true
                Layout.preferredHeight: 260
                rendersPageLayer: true
                items: [0, 1, 2, 3, 4].map(i => ({ id: "hero" + i, hue: i / 5 }))
                page: Component { Rectangle { color: Qt.hsla(parent.modelItem.hue, 0.55, 0.45, 1) } }
                overlay: Component {
                    Text { x: 24; y: parent.height - 70; color: "white"; font.pixelSize: 26; font.bold: true; text: "Artwork " + parent.modelItem.id }
                }
            }
            GridSectionHeader { Layout.fillWidth: true; title: "Uploads" }
            CollectionGrid {
                Layout.fillWidth: true
                Layout.fillHeight: true
                layout: 0
                minItemWidth: 160
                items: Array.from({ length: 200 }, (_, i) => ({ hue: (i * 37 % 360) / 360 }))
                itemDelegate: Component { Rectangle { radius: 8; color: Qt.hsla(parent.modelItem.hue, 0.45, 0.55, 1) } }
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 280
            Layout.maximumWidth: 280
            Layout.fillWidth: false
            Layout.fillHeight: true
            spacing: 12

            SectionHeaderView { Layout.fillWidth: true; title: "Tags"; actionTitle: "See All"; actionSymbol: "chevron.right" }
            FlowLayout {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: ["abstract", "anime", "gaming", "fantasy", "landscape", "sci-fi", "music"]
                    Rectangle {
                        required property string modelData
                        implicitWidth: chip.implicitWidth + 20
                        implicitHeight: 26
                        radius: 13
                        color: Theme.controlBackgroundColor
                        border.color: Theme.separatorColor
                        Text { id: chip; anchors.centerIn: parent; text: parent.modelData; color: Theme.labelColor }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: popover.implicitHeight + 12
                radius: 10
                color: Theme.controlBackgroundColor
                border.color: Theme.separatorColor
                ColumnLayout {
                    id: popover
                    width: parent.width
                    spacing: 0
                    PopoverSection {
                        title: "Display Mode"; isFirst: true
                        PopoverRow { label: "Mirrored"; checked: true; leadingIcon: "display" }
                        PopoverRow { label: "Per display"; leadingIcon: "rectangle.split.1x2" }
                    }
                    PopoverSection {
                        title: "Displays"
                        PopoverRow { label: "Built-in Display" }
                    }
                }
            }
            EmptyStateView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                icon: "heart.fill"; title: "No Favorites"; message: "Lumaveils you favorite appear here."
                actionTitle: "Browse"; action: () => {}
            }
        }
    }
}
