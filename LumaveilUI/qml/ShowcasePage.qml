import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Lumaveil.UI
import Tovrani.Core

// A complete, self-contained discover page built from the showcase's sample content: a title row, large
// featured cards, tall collection cards, wallpaper shelves (one on a dark editorial background) and a
// closing utility shelf. Cards are sized from the page width (full size at 900 points, 80 % at the
// minimum of 720, at most 110 %, the featured ones 125 %). Its buttons do nothing.
Item {
    id: root

    property var heroItems: Showcase.heroItems
    property var collections: Showcase.collections
    property var blocks: Showcase.blocks
    property var utilitySection: Showcase.utilitySection

    readonly property real pageWidth: Math.max(width, 720)
    readonly property real cardScale: Showcase.cardScale(pageWidth)
    readonly property real heroCardScale: Showcase.heroCardScale(pageWidth)
    readonly property alias scrollView: scroll

    implicitWidth: 900
    implicitHeight: 760

    Rectangle { anchors.fill: parent; color: Atmosphere.baseColor }
    ShowcasePattern {
        anchors.fill: parent
        kind: -1
        colors: [Qt.rgba(0.34, 0.34, 0.9, 0.24), Qt.rgba(0.12, 0.68, 0.64, 0.12), "transparent"]
    }

    component SectionHeader: Item {
        id: header
        property string title
        property string subtitle
        property bool showsAction: true
        property real titleSize: 22
        property bool onDark: false
        implicitHeight: Math.max(texts.implicitHeight, action.implicitHeight)
        Column {
            id: texts
            anchors.left: parent.left
            anchors.right: action.left
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            spacing: 5
            Text {
                text: header.title
                textFormat: Text.PlainText
                font.pixelSize: header.titleSize
                font.weight: Font.Bold
                color: header.onDark ? "white" : Theme.labelColor
            }
            Text {
                width: parent.width
                text: header.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                font.weight: Font.Medium
                color: header.onDark ? Qt.rgba(1, 1, 1, 0.6) : Theme.secondaryLabelColor
            }
        }
        AbstractButton {
            id: action
            objectName: "showcaseShowAll"
            visible: header.showsAction
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: visible ? implicitWidth : 0
            implicitWidth: actionRow.implicitWidth
            implicitHeight: actionRow.implicitHeight
            contentItem: Row {
                id: actionRow
                spacing: 5
                Text {
                    text: qsTr("Show All")
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: header.onDark ? Qt.rgba(1, 1, 1, 0.6) : Theme.secondaryLabelColor
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.right"
                    size: 10
                    color: header.onDark ? Qt.rgba(1, 1, 1, 0.6) : Theme.secondaryLabelColor
                }
            }
        }
    }

    // A horizontally scrolled row of cards of one size; 40 points at both ends, 2 above and below.
    component Shelf: Flickable {
        id: shelf
        property var items: []
        property real cardWidth: 240
        property real cardHeight: 150
        property Component card
        width: parent ? parent.width : 0
        height: cardHeight + 4
        contentWidth: row.width + 80
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: row
            x: 40
            y: 2
            spacing: 20
            Repeater {
                model: shelf.items
                delegate: Loader {
                    required property var modelData
                    readonly property var modelItem: modelData
                    width: shelf.cardWidth
                    height: shelf.cardHeight
                    sourceComponent: shelf.card
                }
            }
        }
    }

    Component {
        id: wallpaperCard
        LumaveilSourceCardVisual {
            title: parent.modelItem.title
            thumbnail: parent.modelItem.imageURL ? Showcase.imageSource(parent.modelItem.imageURL) : ""
            isLoading: true
        }
    }

    Flickable {
        id: scroll
        objectName: "showcaseScroll"
        anchors.fill: parent
        contentWidth: root.pageWidth
        contentHeight: page.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: page
            width: root.pageWidth

            // Title row and featured cards.
            Column {
                width: parent.width
                topPadding: 22
                bottomPadding: 24
                spacing: 14
                Item {
                    x: 40
                    width: parent.width - 80
                    height: Math.max(titles.implicitHeight, 36)
                    Column {
                        id: titles
                        anchors.bottom: parent.bottom
                        spacing: 4
                        Text { text: qsTr("Discover"); font.pixelSize: 34; font.weight: Font.Bold; color: Theme.labelColor }
                        Text { text: qsTr("Find a new favorite."); font.pixelSize: 15; font.weight: Font.Medium; color: Theme.secondaryLabelColor }
                    }
                    AbstractButton {
                        objectName: "showcaseIconButton"
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: 36
                        height: 36
                        background: Rectangle {
                            radius: 18
                            color: Qt.rgba(1, 1, 1, 0.08)
                            border.width: 1
                            border.color: Qt.rgba(1, 1, 1, 0.12)
                        }
                        contentItem: Item {
                            Icon { anchors.centerIn: parent; name: "slider.horizontal.3"; size: 14; color: Theme.secondaryLabelColor }
                        }
                    }
                }
                Flickable {
                    width: parent.width
                    height: 200 * root.heroCardScale + 4
                    contentWidth: heroRow.width + 80
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Row {
                        id: heroRow
                        x: 40
                        y: 2
                        spacing: 20
                        Repeater {
                            model: root.heroItems
                            delegate: ShowcaseArtwork {
                                required property var modelData
                                objectName: "showcaseFeaturedCard"
                                width: 320 * root.heroCardScale
                                height: 200 * root.heroCardScale
                                item: modelData
                                cornerRadius: 16
                                imageMode: 0
                                showsBottomGradient: true
                                Column {
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    padding: 18
                                    spacing: 6
                                    Text {
                                        text: modelData.kicker.toUpperCase()
                                        textFormat: Text.PlainText
                                        font.pixelSize: 10
                                        font.weight: Font.DemiBold
                                        font.letterSpacing: 1.6
                                        color: Qt.rgba(1, 1, 1, 0.72)
                                    }
                                    Text {
                                        width: parent.width - 36
                                        text: modelData.title
                                        textFormat: Text.PlainText
                                        wrapMode: Text.WordWrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        font.pixelSize: 20
                                        font.weight: Font.Bold
                                        color: "white"
                                    }
                                    Text {
                                        width: parent.width - 36
                                        text: modelData.subtitle
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.pixelSize: 13
                                        font.weight: Font.Medium
                                        color: Qt.rgba(1, 1, 1, 0.72)
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // Collections.
            Column {
                width: parent.width
                bottomPadding: 24
                spacing: 20
                SectionHeader {
                    x: 40
                    y: 24
                    width: parent.width - 80
                    height: implicitHeight + 24
                    title: "Collections For You"
                    subtitle: "A whole mood, handpicked."
                }
                Shelf {
                    items: root.collections
                    cardWidth: 260 * root.cardScale
                    cardHeight: 390 * root.cardScale
                    card: Component {
                        Item {
                            id: collectionCard
                            objectName: "showcaseCollectionCard"
                            readonly property var collection: parent.modelItem
                            readonly property var first: collection.artworks.length > 0 ? collection.artworks[0] : null
                            Accessible.role: Accessible.StaticText
                            Accessible.name: qsTr("%1, %2 wallpapers").arg(collection.title).arg(collection.count)
                            layer.enabled: true
                            layer.effect: OpacityMask {
                                maskSource: Rectangle { width: collectionCard.width; height: collectionCard.height; radius: 18 }
                            }
                            // The first artwork's picture, else a plain gradient of its colours.
                            ShowcasePattern {
                                anchors.fill: parent
                                visible: collectionCard.first !== null && preview.status !== Image.Ready
                                kind: -1
                                colors: collectionCard.first ? collectionCard.first.colors : []
                            }
                            Image {
                                id: preview
                                anchors.fill: parent
                                source: collectionCard.first && collectionCard.first.imageURL ? Showcase.imageSource(collectionCard.first.imageURL) : ""
                                asynchronous: true
                                cache: false
                                fillMode: Image.PreserveAspectCrop
                            }
                            Rectangle {
                                anchors.fill: parent
                                gradient: Gradient {
                                    GradientStop { position: 0.4; color: "transparent" }
                                    GradientStop { position: 0.6; color: Qt.rgba(0, 0, 0, 0.1) }
                                    GradientStop { position: 0.82; color: Qt.rgba(0, 0, 0, 0.55) }
                                    GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.82) }
                                }
                            }
                            Column {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                padding: 20
                                spacing: 6
                                Text {
                                    width: parent.width - 40
                                    text: collectionCard.collection.title
                                    textFormat: Text.PlainText
                                    wrapMode: Text.WordWrap
                                    maximumLineCount: 2
                                    font.pixelSize: 22
                                    font.weight: Font.Bold
                                    color: "white"
                                }
                                Text {
                                    text: qsTr("%1 wallpapers").arg(collectionCard.collection.count)
                                    font.pixelSize: 13
                                    font.weight: Font.Medium
                                    color: Qt.rgba(1, 1, 1, 0.72)
                                }
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 18
                                color: "transparent"
                                border.width: 1
                                border.color: Qt.rgba(1, 1, 1, 0.12)
                            }
                        }
                    }
                }
            }

            // The blocks: plain shelves, or shelves on the dark editorial background.
            Repeater {
                model: root.blocks
                delegate: Loader {
                    required property var modelData
                    width: page.width
                    sourceComponent: modelData.style === "atmospheric" ? atmosphericSection : shelfSection
                    readonly property var section: modelData.section
                }
            }

            // The utility shelf.
            Column {
                width: parent.width
                topPadding: 52
                bottomPadding: 64
                spacing: 24
                SectionHeader {
                    x: 40
                    width: parent.width - 80
                    title: root.utilitySection.title || ""
                    subtitle: root.utilitySection.subtitle || ""
                }
                Shelf { items: root.utilitySection.wallpapers || []; cardWidth: 240 * root.cardScale; cardHeight: 150 * root.cardScale; card: wallpaperCard }
            }
        }
    }

    Component {
        id: shelfSection
        Column {
            readonly property var section: parent.section
            width: parent.width
            topPadding: 36
            bottomPadding: 36
            spacing: 24
            SectionHeader { x: 40; width: parent.width - 80; title: parent.section.title; subtitle: parent.section.subtitle }
            Shelf { items: parent.section.wallpapers; cardWidth: 240 * root.cardScale; cardHeight: 150 * root.cardScale; card: wallpaperCard }
        }
    }

    Component {
        id: atmosphericSection
        Item {
            readonly property var section: parent.section
            width: parent.width
            height: 16 + content.height
            Item {
                objectName: "showcaseEditorialBackground"
                y: 16
                width: parent.width
                height: content.height
                Rectangle { anchors.fill: parent; color: Qt.rgba(0.025, 0.035, 0.075, 1) }
                RadialGradient {
                    anchors.fill: parent
                    horizontalOffset: (0.72 - 0.5) * width
                    verticalOffset: (0.4 - 0.5) * height
                    horizontalRadius: 0.65 * width
                    verticalRadius: 0.65 * width
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(0.15, 0.12, 0.3, 0.7) }
                        GradientStop { position: 0.5; color: "transparent" }
                    }
                }
                RadialGradient {
                    anchors.fill: parent
                    horizontalOffset: (0.18 - 0.5) * width
                    verticalOffset: (0.85 - 0.5) * height
                    horizontalRadius: 0.45 * width
                    verticalRadius: 0.45 * width
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(0.08, 0.2, 0.32, 0.45) }
                        GradientStop { position: 0.5; color: "transparent" }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.3) }
                        GradientStop { position: 0.5; color: "transparent" }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.35) }
                    }
                }
            }
            Column {
                id: content
                y: 16
                width: parent.width
                topPadding: 64
                bottomPadding: 64
                spacing: 32
                Column {
                    x: 40
                    width: parent.width - 80
                    spacing: 10
                    Text {
                        text: qsTr("FAR FROM ORDINARY")
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        font.letterSpacing: 1.8
                        color: Qt.rgba(1, 1, 1, 0.55)
                    }
                    SectionHeader {
                        width: parent.width
                        title: parent.parent.parent.section.title
                        subtitle: parent.parent.parent.section.subtitle
                        showsAction: false
                        titleSize: 28
                        onDark: true
                    }
                }
                Shelf { items: parent.parent.section.wallpapers; cardWidth: 360 * root.cardScale; cardHeight: 225 * root.cardScale; card: wallpaperCard }
            }
        }
    }
}
