// One Discover shelf: its title with "Show All", and a sideways row of cards that snaps to cards, comes
// back to the card the user left, and moves when the page's arrows send a command. The row's frame and
// whether it can move go to the page's controls state, which draws the arrows.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: shelf
    objectName: "discoverSection_" + section.id

    required property var section
    property bool isLargeStyle: false
    property bool hasTintedBackground: false
    // The page's latest command, {sectionID, delta, sequence}, as one value: a shelf that saw its parts
    // change one by one would act on a mix of the old command and the new.
    property var navigationCommand: null
    property string restoredItemID
    property real spacing: 12
    property real horizontalContentPadding: 30
    property DiscoverShelfControlsState controlsState
    // Changes of the page's scroll position move the shelf in the window.
    property real pageScrollY: 0
    // The shelves' place below the hero.
    property real pageLayoutY: 0
    // Each change asks for the row's frame again.
    property int frameRequest: 0
    signal scrolledItemChange(string itemID)
    signal showAll()
    // Enter or Space on the card the keyboard is on.
    signal cardActivated(var payload)
    // The row took the keyboard focus: the page brings the shelf into view.
    signal revealRequested()

    readonly property alias shelfState: shelfState
    readonly property alias row: row
    readonly property bool plainCards: LumaveilPerformanceIsolation.discoverPerfModeContains("plainShelves")
    readonly property bool controlsOff: LumaveilPerformanceIsolation.discoverPerfModeContains("noDiscoverShelfControlsPreference")
    readonly property bool ancestorScrollIsActive: CardScroll.containerIsScrolling

    implicitHeight: column.implicitHeight
    width: parent ? parent.width : 0

    Component.onCompleted: {
        DiscoverDiagnostics.countBodyPass(1)
        Qt.callLater(reportFrame)
    }

    DiscoverShelfState {
        id: shelfState
        sectionID: shelf.section.id
        itemIDs: shelf.section.items.map(item => item.lumaveilId)
        isLargeStyle: shelf.isLargeStyle
        spacing: shelf.spacing
        horizontalContentPadding: shelf.horizontalContentPadding
        containerWidth: row.width
        // Read once: the shelf keeps its own position from then on.
        restoredItemID: shelf.restoredItemID
        onScrolledItemChange: (itemID) => shelf.scrolledItemChange(itemID)
        onScrollRequested: (index, animated) => row.scrollToCard(index, animated)
    }

    // The shelf acts on its own commands; one already acted on is ignored.
    onNavigationCommandChanged: if (navigationCommand && navigationCommand.sequence > 0)
        shelfState.applyNavigationCommand(navigationCommand.sectionID, navigationCommand.delta, navigationCommand.sequence)

    // The faint tint behind every other group of shelves: the control background at 0.3, added to what
    // lies behind (plus-lighter).
    ShaderEffect {
        objectName: "discoverSectionBackground"
        anchors.fill: parent
        visible: shelf.hasTintedBackground && !LumaveilPerformanceIsolation.discoverPerfModeContains("noSectionBackground")
        readonly property color tint: Theme.controlBackgroundColor
        opacity: 0.3
        fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/App/shaders/additiveTint.frag.qsb"
    }

    Column {
        id: column
        width: parent.width
        topPadding: 6
        bottomPadding: 16
        spacing: 12

        Item {
            objectName: "discoverSectionHeader"
            width: parent.width
            height: 36

            Text {
                objectName: "discoverSectionTitle"
                anchors.left: parent.left
                anchors.leftMargin: shelf.horizontalContentPadding
                anchors.right: showAllButton.visible ? showAllButton.left : parent.right
                anchors.rightMargin: showAllButton.visible ? 8 : shelf.horizontalContentPadding
                anchors.bottom: parent.bottom
                text: shelf.section.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 17
                font.weight: Font.Bold
                color: Theme.labelColor
            }
            AbstractButton {
                id: showAllButton
                objectName: "discoverSectionShowAll"
                visible: shelf.section.hasDetailRoute === true
                anchors.right: parent.right
                anchors.rightMargin: shelf.horizontalContentPadding
                anchors.bottom: parent.bottom
                implicitWidth: showAllRow.implicitWidth
                implicitHeight: showAllRow.implicitHeight + 4
                hoverEnabled: true
                onClicked: shelf.showAll()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusRing { targetRadius: 4; offset: 2 }
                contentItem: Row {
                    id: showAllRow
                    spacing: 8
                    Text {
                        text: "Show All"
                        font.pixelSize: 14
                        color: Theme.secondaryLabelColor
                        opacity: showAllButton.pressed ? 0.6 : 1
                    }
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.right"
                        size: 12
                        color: Theme.secondaryLabelColor
                    }
                }
            }
        }

        ListView {
            id: row
            objectName: "discoverSectionRow"
            width: parent.width
            height: shelfState.cardHeight
            orientation: ListView.Horizontal
            spacing: shelf.spacing
            leftMargin: shelf.horizontalContentPadding
            rightMargin: shelf.horizontalContentPadding
            snapMode: ListView.SnapToItem
            boundsBehavior: Flickable.StopAtBounds
            clip: false
            // "nonLazyDiscoverShelves" builds every card of the shelf up front (and keeps them).
            readonly property bool buildsAllCards: LumaveilPerformanceIsolation.discoverPerfModeContains("nonLazyDiscoverShelves")
            cacheBuffer: buildsAllCards ? Math.max(shelfState.cardWidth * 2, (shelfState.cardWidth + shelf.spacing) * count) : shelfState.cardWidth * 2
            reuseItems: !buildsAllCards
            model: shelf.section.items
            CardScroll.hoverPause: true

            // The keyboard: Tab reaches the row, Left and Right move between its cards, Enter opens one.
            activeFocusOnTab: count > 0
            keyNavigationEnabled: true
            highlightFollowsCurrentItem: false
            Accessible.role: Accessible.List
            Accessible.name: shelf.section.title
            onActiveFocusChanged: if (activeFocus) shelf.revealRequested()
            onCurrentIndexChanged: if (activeFocus) positionViewAtIndex(currentIndex, ListView.Contain)
            function activateCurrent() {
                if (currentIndex >= 0 && currentIndex < count)
                    shelf.cardActivated({ itemID: shelf.section.items[currentIndex].lumaveilId, sectionID: shelf.section.id })
            }
            Keys.onReturnPressed: activateCurrent()
            Keys.onEnterPressed: activateCurrent()
            Keys.onSpacePressed: activateCurrent()

            delegate: Item {
                id: cell
                required property var modelData
                required property int index
                objectName: "discoverCard_" + modelData.lumaveilId
                width: shelfState.cardWidth
                height: shelfState.cardHeight
                CardPromotionSource.id: shelf.section.id + "\n" + modelData.lumaveilId
                CardPromotionSource.payload: ({ itemID: modelData.lumaveilId, sectionID: shelf.section.id })
                Component.onCompleted: DiscoverDiagnostics.countBodyPass(2)

                // Hidden while the host draws its promoted copy; the focus ring stays.
                CatalogCardSourceView {
                    anchors.fill: parent
                    opacity: cell.CardPromotionSource.isHidden ? 0 : 1
                    visible: !shelf.plainCards
                    title: cell.modelData.title
                    thumbnailId: cell.modelData.thumbnailId
                }
                DiscoverPlainCard {
                    anchors.fill: parent
                    opacity: cell.CardPromotionSource.isHidden ? 0 : 1
                    visible: shelf.plainCards
                    title: cell.modelData.title
                }
                FocusRing {
                    objectName: "discoverCardFocusRing"
                    active: row.activeFocus && cell.ListView.isCurrentItem
                    targetRadius: 14
                }
            }

            function reportScroll() { shelfState.reportScroll(contentX + leftMargin, contentX + width, contentWidth) }
            onContentXChanged: reportScroll()
            onContentWidthChanged: reportScroll()
            onWidthChanged: reportScroll()

            NumberAnimation {
                id: scrollAnimation
                objectName: "discoverSectionScrollAnimation"
                target: row
                property: "contentX"
                duration: 400
                easing.type: Easing.InOutQuad
            }
            function cardX(index) {
                const x = index * (shelfState.cardWidth + shelf.spacing) - leftMargin
                return Math.max(-leftMargin, Math.min(x, Math.max(-leftMargin, contentWidth + rightMargin - width)))
            }
            function scrollToCard(index, animated) {
                scrollAnimation.stop()
                if (animated) {
                    scrollAnimation.to = cardX(index)
                    scrollAnimation.start()
                } else {
                    positionViewAtIndex(index, ListView.Beginning)
                    contentX = cardX(index)
                    Qt.callLater(shelfState.finishInitialScroll)
                }
            }
            Component.onCompleted: {
                reportScroll()
                // After every binding of the shelf is in place (its restored card included).
                Qt.callLater(shelfState.appear)
            }
        }
    }

    // Where the row is in the window and whether it can move, for the arrows.
    function reportFrame() {
        if (!controlsState || controlsOff)
            return
        if (ancestorScrollIsActive || !visible || !Window.window) {
            controlsState.withdrawShelf(section.id)
            return
        }
        const frame = row.mapToItem(null, 0, 0, row.width, row.height)
        controlsState.reportShelf(section.id, frame.x, frame.y, frame.width, frame.height,
                                  shelfState.canNavigateLeft, shelfState.canNavigateRight)
    }
    Connections {
        target: shelfState
        function onLayoutChanged() { shelf.reportFrame() }
    }
    onAncestorScrollIsActiveChanged: reportFrame()
    onPageScrollYChanged: reportFrame()
    onPageLayoutYChanged: Qt.callLater(reportFrame)
    onFrameRequestChanged: reportFrame()
    onYChanged: reportFrame()
    onWidthChanged: reportFrame()
    onVisibleChanged: reportFrame()
    Component.onDestruction: if (controlsState) controlsState.withdrawShelf(section.id)
}
