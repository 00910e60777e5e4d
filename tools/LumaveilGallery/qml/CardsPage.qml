import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.UI

// The cards: CardView (hovered, loading, disabled), a framed thumbnail, the card item view and the source
// card visual beside a 12-card promotable grid (hover a card: its lifted copy is drawn above the grid),
// with a bar that blocks promotion. `gridCount` 200 turns the grid into a scrolling 200-card grid.
Rectangle {
    id: root
    objectName: "cardsPage"

    // The bundled default lumaveil's artwork, beside the gallery program.
    property url artwork: CardImages.bundledArtwork()
    property int gridCount: 12
    property int taps: 0
    property string lastTapped

    color: Theme.underPageBackgroundColor

    component SectionTitle: Text {
        color: Theme.secondaryLabelColor
        font: Theme.headlineFont
    }

    // The lifted copy of a grid card: the same card, hovered while the promotion's lift is on.
    Component {
        id: promotedCard
        CardView {
            title: parent.payload.title
            thumbnail: root.artwork
            isLoading: false
            tracksHover: false
            hoverState: ({ isHovered: parent.transformIsActive, location: parent.hoverLocation })
            badge: Component { Rectangle { width: 22; height: 22; radius: 11; color: Theme.controlAccentColor } }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 24

        ColumnLayout {
            Layout.preferredWidth: 500
            Layout.fillWidth: false
            Layout.fillHeight: true
            spacing: 10

            SectionTitle { text: "CardView — hovered, loading, disabled" }
            Row {
                spacing: 14
                CardView {
                    objectName: "cardsHoveredCard"
                    width: 150; height: 94
                    title: "Hovered Petals"
                    thumbnail: root.artwork
                    isLoading: false
                    tracksHover: false
                    hoverState: ({ isHovered: true, location: Qt.point(135, 12) })
                    badge: Component { Rectangle { width: 18; height: 18; radius: 9; color: Theme.controlAccentColor } }
                }
                CardView {
                    objectName: "cardsLoadingCard"
                    width: 150; height: 94
                    title: "Loading"
                    isLoading: true
                }
                CardView {
                    objectName: "cardsDisabledCard"
                    width: 150; height: 94
                    title: "Disabled"
                    thumbnail: root.artwork
                    isLoading: false
                    disabled: true
                }
            }

            SectionTitle { text: "CardThumbnailView 200×120, shadow" }
            CardImageThumbnailView {
                objectName: "cardsThumbnail"
                Layout.preferredWidth: 200
                Layout.preferredHeight: 120
                image: root.artwork
                cornerRadius: 10
                shadow: true
                blur: true
            }

            SectionTitle { text: "CardItemView and LumaveilSourceCardVisual" }
            Row {
                spacing: 18
                CardItemView {
                    objectName: "cardsItemView"
                    width: 190
                    thumbnailUrl: root.artwork
                    title: "Petals at Dusk"
                    cornerRadius: 10
                }
                LumaveilSourceCardVisual {
                    objectName: "cardsSourceVisual"
                    width: 190; height: 118
                    title: "Petals"
                    thumbnail: root.artwork
                }
            }
            Item { Layout.fillHeight: true }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10

            SectionTitle { text: "Promotable grid, " + root.gridCount + " cards (even ones have a menu)" }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Flickable {
                    id: gridScroll
                    objectName: "cardsGridScroll"
                    anchors.fill: parent
                    clip: true
                    contentWidth: width
                    contentHeight: grid.implicitHeight + 60
                    boundsBehavior: Flickable.StopAtBounds
                    CardScroll.hoverPause: true

                    PromotableCollectionLayout {
                        id: grid
                        objectName: "cardsPromotableGrid"
                        width: gridScroll.width
                        height: implicitHeight
                        items: Array.from({ length: root.gridCount }, (_, i) => ({ id: "card" + i, title: "Lumaveil " + (i + 1), index: i }))
                        minItemWidth: 150
                        spacing: 12
                        layout: 1
                        diagnosticsName: "GalleryGrid"
                        promotedContent: promotedCard
                        contextMenu: function(payload) {
                            return payload.index % 2 === 0 ? [{ title: "Open " + payload.title, action: function() { root.lastTapped = payload.id } }] : []
                        }
                        onTapped: (payload) => { root.taps += 1; root.lastTapped = payload.id }
                        sourceContent: Component {
                            CardView {
                                title: parent.modelItem.title
                                thumbnail: root.artwork
                                isLoading: false
                                tracksHover: false
                                badge: Component { Rectangle { width: 22; height: 22; radius: 11; color: Theme.controlAccentColor } }
                            }
                        }
                    }
                }

                // A bar floating over the grid's third row: the pointer over it promotes nothing.
                Rectangle {
                    objectName: "cardsExclusionBar"
                    x: 0
                    y: 300
                    width: parent.width
                    height: 44
                    radius: 8
                    color: Theme.isDark, Theme.materialColor(VisualEffectView.Material.HudWindow)
                    CardPromotionInteractionExclusion { anchors.fill: parent }
                    Text {
                        anchors.centerIn: parent
                        color: "white"
                        text: "Bar marked with CardPromotionInteractionExclusion"
                    }
                }
            }
        }
    }
}
