// The Browse page: a title that follows the search and the filters, the search field and the filter
// button, and a paged grid of catalog cards with its loading, empty, error and "load more failed" states.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: page
    objectName: "browseView"

    property BrowserDestination destination
    // Tests hand in a page model of their own.
    property BrowsePageModel model: BrowsePageModel {}
    readonly property BrowseDataSource dataSource: model.dataSource
    readonly property string title: model.title
    readonly property alias searchModel: searchModel
    readonly property alias grid: grid
    readonly property alias cardMenu: cardMenu
    // The height of the window's title bar over the page.
    readonly property real topInset: SafeArea.top
    // The search field and the filter button. A window with a title bar makes them in its toolbar; in a
    // window without one the page's header shows them, so there is only ever one of each.
    readonly property Component toolbarTrailingContent: Component {
        RowLayout {
            objectName: "browseToolbarControls"
            spacing: 12
            BrowseSearchField {
                Layout.preferredWidth: Math.min(260, Math.max(140, page.width * 0.25))
                Layout.alignment: Qt.AlignVCenter
                search: searchModel
            }
            BrowseFilterButton {
                Layout.alignment: Qt.AlignVCenter
                model: page.model
            }
        }
    }

    Component.onCompleted: {
        if (destination)
            model.configureForDestination(destination)
        start()
    }
    Component.onDestruction: model.cancelLoading()

    // Connects the search field and the grid's paging to the page model (again after a new model).
    function start() {
        searchModel.setInitialText(model.initialSearchText)
        searchModel.appear()
        model.attachGridLoader(grid.loader)
        grid.loader.appear(grid.items.length)
    }

    BrowserSearchModel {
        id: searchModel
        isInSearchResults: page.model.isSearching
        handlesSearch: true
        onSearch: (text) => page.model.submitSearch(text)
    }

    RowLayout {
        id: header
        objectName: "browseHeader"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        // Below the window's title bar.
        anchors.topMargin: 12 + page.topInset
        spacing: 12

        Text {
            objectName: "browseTitle"
            Layout.fillWidth: true
            text: page.model.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 22
            font.weight: Font.Bold
            color: Theme.labelColor
        }
        Loader {
            objectName: "browseHeaderControls"
            active: page.topInset === 0
            visible: active
            sourceComponent: page.toolbarTrailingContent
        }
    }

    // The hovered card is drawn again above the grid as the full card (lifted, tilting, its preview
    // playing); a click on a card opens it.
    CardPromotionUnifiedHost {
        id: promotionHost
        objectName: "browsePromotionHost"
        anchors.top: header.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // Lifted copies stay below the header (the grid's top inset leaves room for the first row's).
        clip: true
        diagnosticsName: "BrowseGrid"
        allowsHitTesting: false
        onTapped: (payload) => page.model.openLumaveil(payload.id)
        promotedContent: CatalogCardView {
            objectName: "browsePromotedCard_" + parent.payload.id
            title: parent.payload.title
            thumbnailId: parent.payload.thumbnailId
            previewRecordID: parent.payload.previewRecordID
            lumaveilId: parent.payload.id
            isHovered: parent.transformIsActive
            hoverLocation: parent.hoverLocation
            tracksHover: false
            keepsHoverLayersMounted: true
        }

        CollectionGrid {
            id: grid
            objectName: "browseGrid"
            anchors.fill: parent
            visible: items.length > 0
            items: page.dataSource ? page.dataSource.items : []
            minItemWidth: 240
            spacing: 10
            // Few rows per chunk: only the cards near the viewport are live (pages still load 60 at a time).
            chunkSize: 10
            layout: 0
            showLoadingIndicator: false
            horizontalContentPadding: 10
            // The now-playing bar (54 points, 10 above the edge) covers the bottom: the last row ends
            // above it (a card the keyboard moves to is kept above the window's bars).
            bottomContentPadding: 76
            headerContent: Component { Item { implicitHeight: 8 } }
            onItemActivated: (item) => page.model.openLumaveil(item.id)
            itemDelegate: CatalogCardSourceView {
                id: card
                objectName: "browseCard_" + parent.modelItem.id
                title: parent.modelItem.title
                thumbnailId: parent.modelItem.thumbnailId
                readonly property string recordName: parent.modelItem.id
                CardPromotionSource.id: recordName
                CardPromotionSource.payload: parent.modelItem
                // Hidden at once while its copy is drawn.
                opacity: CardPromotionSource.isHidden ? 0 : 1
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    cursorShape: Qt.PointingHandCursor
                    onClicked: cardMenu.openFor(card.recordName)
                }
            }
        }
    }

    EmptyStateView {
        objectName: "browseEmptyState"
        anchors.centerIn: promotionHost
        width: Math.min(420, page.width - 40)
        visible: page.dataSource && page.dataSource.count === 0 && !page.dataSource.isLoading
        icon: page.model.emptyState.icon
        title: page.model.emptyState.title
        message: page.model.emptyState.message
        actionTitle: page.model.emptyState.actionTitle
        action: page.model.emptyState.actionTitle.length > 0 ? (() => page.model.retry()) : null
    }

    // A later page failed: the grid stays, this row offers to try again.
    Rectangle {
        objectName: "browseLoadMoreFailed"
        visible: page.model.showsLoadMoreFailed
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 100
        width: failedRow.implicitWidth + 24
        height: failedRow.implicitHeight + 16
        radius: 12
        color: Theme.controlBackgroundColor
        border.width: 1
        border.color: Theme.separatorColor
        RowLayout {
            id: failedRow
            anchors.centerIn: parent
            Text {
                text: "Couldn’t load more lumaveils."
                color: Theme.labelColor
                font.pixelSize: 13
            }
            Button {
                objectName: "browseLoadMoreRetry"
                text: qsTr("Try Again")
                onClicked: page.model.retry()
            }
        }
    }

    // Loading: centred before the first page, a small capsule at the bottom after it.
    BusyIndicator {
        objectName: "browseLoadingFirstPage"
        anchors.centerIn: parent
        width: 48
        height: 48
        running: visible
        visible: page.dataSource && page.dataSource.isLoading && page.dataSource.count === 0
    }
    Rectangle {
        objectName: "browseLoadingMore"
        visible: page.dataSource && page.dataSource.isLoading && page.dataSource.count > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 100
        width: 44
        height: 44
        radius: 12
        color: Theme.controlBackgroundColor
        BusyIndicator {
            anchors.centerIn: parent
            width: 24
            height: 24
            running: parent.visible
        }
    }

    CatalogCardContextMenu {
        id: cardMenu
    }
}
