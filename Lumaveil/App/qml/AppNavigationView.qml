// The sidebar and the page area, with everything that belongs to the window as a whole stacked over and
// behind them: the now-playing row, the publish form, the status banner, the inspector panel, the
// aurora, notices, the onboarding overlay and the card-promotion shield.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Tovrani.Product
import Lumaveil.UI
import Lumaveil.App

Item {
    id: root
    objectName: "appNavigationView"

    readonly property AppNavigationModel navigation: AppShell.navigation
    readonly property QtObject router: AppShell.router
    // The title of the page on top of the stack ("" for none).
    readonly property string navigationTitle: contentView.model ? contentView.model.navigationTitle : ""
    // The window's frame (MainWindow's); a view made without one draws no window buttons.
    property WindowChrome chrome: WindowChrome {}
    // The title bar's height, which the pages scroll under.
    property real topSafeArea: Theme.toolbarHeight
    // The height at the bottom that the now-playing bar and its margin cover (none where it is hidden).
    readonly property real bottomSafeArea: navigation.hudOpacity > 0 ? Math.max(0, navigation.hudHeight + navigation.hudBottomMargin) : 0
    readonly property Item titleBarMenuSlot: menuSlot

    // Behind everything: the accent glow on the page colour, centred right of the sidebar. It is painted
    // once per size, colour or inset change, so playing video in front of it costs no repaint.
    AuroraBackgroundView {
        objectName: "auroraBackground"
        anchors.fill: parent
        leadingInset: root.navigation.auroraLeadingInset
        translucent: root.chrome.translucent
    }

    // Where the window shows the desktop behind it, the sidebar's material over it, and the compositor
    // asked to blur what lies behind the window.
    VisualEffectView {
        objectName: "sidebarMaterial"
        width: root.navigation.sidebarWidth
        height: parent.height
        visible: root.chrome.translucent && root.navigation.showSidebar
        material: VisualEffectView.Material.Sidebar
        blendingMode: VisualEffectView.BlendingMode.BehindWindow
    }
    Binding {
        target: root.chrome
        property: "blurRegions"
        value: [Qt.rect(0, 0, root.Window.width, root.Window.height)]
        when: root.chrome.translucent
    }

    // The opaque panel behind the trailing inspector pane of the Library and Editor pages.
    Rectangle {
        objectName: "inspectorBackground"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: root.navigation.inspectorWidth
        visible: width > 0
        color: Theme.windowBackgroundColor
    }

    RowLayout {
        id: split
        objectName: "navigationSplitView"
        anchors.fill: parent
        spacing: 0

        Loader {
            id: sidebar
            objectName: "sidebarColumn"
            Layout.preferredWidth: root.navigation.sidebarWidth
            Layout.fillHeight: true
            visible: root.navigation.showSidebar
            active: AppShell.showsSidebarMenu
            Component.onCompleted: {
                if (AppShell.sidebarModel)
                    setSource(Qt.resolvedUrl("SidebarMenu.qml"), { model: AppShell.sidebarModel })
                else
                    setSource(Qt.resolvedUrl("SidebarMenu.qml"))
            }
        }

        Rectangle {
            objectName: "sidebarDivider"
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            visible: root.navigation.showSidebar
            color: Theme.separatorColor
        }

        ContentView {
            id: contentView
            objectName: "contentView"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    // The title bar over the top of both columns: the pages scroll under it. Where the window draws its
    // own frame it holds the window buttons, the menus and the page's title too.
    WindowTitleBar {
        id: titleBar
        // Above the overlays: the window's buttons and its drag stay with the user while a card or a form
        // covers the page (the page's own items in it wait meanwhile).
        z: 2
        readonly property bool pageItemsEnabled: !root.navigation.showOnboarding && !root.navigation.isPresentingModalOverlay && !root.navigation.isPublishing
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.topSafeArea
        chrome: root.chrome
        title: root.navigationTitle
        transparent: contentView.model ? contentView.model.titlebarTransparent : false
        materialLeadingInset: root.navigation.showSidebar ? root.navigation.sidebarWidth + 1 : 0
        titleLeadingInset: materialLeadingInset + 8
        overPicture: contentView.model ? contentView.model.titlebarOverPicture : false

        // The main menu, where the window draws its own title bar (MainWindow places it here); what of its
        // titles lies over the shaded picture draws light, what lies over the sidebar does not.
        Item {
            id: menuSlot
            readonly property real lightTitlesFrom: titleBar.shadesContent
                ? titleBar.materialLeadingInset - titleBar.leadingItemsRow.x - x : Number.POSITIVE_INFINITY
            objectName: "titleBarMenuSlot"
            width: children.length > 0 ? children[0].implicitWidth : 0
            height: 28
            visible: width > 0
        }

        ToolbarButton {
            id: sidebarToggle
            objectName: "toggleSidebarButton"
            enabled: titleBar.pageItemsEnabled
            contentItem: Icon {
                name: "sidebar.left"
                color: titleBar.itemColorAt(titleBar.leadingItemsRow.x + sidebarToggle.x)
            }
            Accessible.name: root.navigation.showSidebar ? qsTr("Hide Sidebar") : qsTr("Show Sidebar")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: Accessible.name
            onClicked: root.navigation.showSidebar = !root.navigation.showSidebar
        }

        navigationItems: ToolbarButton {
            id: backButton
            readonly property NavigationItem navigationItem: contentView.model ? contentView.model.navigationItem : null
            objectName: "navigationBackButton"
            enabled: titleBar.pageItemsEnabled
            visible: navigationItem !== null && navigationItem.hasBackAction
            contentItem: Icon {
                name: "chevron.left"
                color: titleBar.itemColorAt(titleBar.titleLeadingInset + backButton.x)
            }
            Accessible.name: qsTr("Back")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: Accessible.name
            onClicked: navigationItem.goBack()
        }

        trailingItems: Loader {
            id: pageItems
            objectName: "titleBarPageItems"
            enabled: titleBar.pageItemsEnabled
            sourceComponent: contentView.model ? contentView.model.toolbarTrailingContent : null
            visible: status === Loader.Ready
            // Items that went with the page took the keyboard's focus with them: it goes on to the page.
            onItemChanged: Qt.callLater(() => { if (pageItems.Window.activeFocusItem === pageItems) contentView.focusPage() })
        }
    }

    // The page's items in the bar are reached by Tab right before the page, after the sidebar.
    FocusChainOrder {
        region: contentView
        leadingItems: pageItems
    }

    NowPlayingRow {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        navigation: root.navigation
    }

    // The overlays below lie under the title bar, which keeps the window's buttons and its drag above them.

    // The publish form of the router's pending item, centred over the window; its QML is loaded when
    // the form first opens.
    Loader {
        objectName: "publishLumaveilOverlay"
        anchors.fill: parent
        anchors.topMargin: root.topSafeArea
        active: root.navigation.isPublishing
        visible: active
        source: Qt.resolvedUrl("PublishLumaveilView.qml")
    }

    // The transient status banner, made the first time it shows (and kept, for its fade-out).
    StatusOverlaySource { id: statusSource }
    Binding {
        target: root.navigation
        property: "showStatusOverlay"
        value: statusSource.overlay !== null && statusSource.overlay.isShown
    }
    Loader {
        objectName: "statusOverlayLoader"
        anchors.fill: parent
        anchors.topMargin: root.topSafeArea
        active: (statusSource.overlay !== null && statusSource.overlay.isShown) || status === Loader.Ready
        sourceComponent: StatusOverlayView {
            objectName: "statusOverlay"
            viewModel: statusSource.overlay
            backdrop: split
        }
    }

    // Remote notices; the card on screen is a modal overlay of the window.
    NoticeOverlay {
        id: noticeOverlay
        anchors.fill: parent
        anchors.topMargin: root.topSafeArea
    }
    Binding {
        target: root.navigation
        property: "showNotice"
        value: noticeOverlay.presenting
    }

    // Loaded only while onboarding shows (a first run), and made over the frames after the window's
    // first: its card grows in from nothing anyway, and its dimming stands in meanwhile (below).
    Loader {
        id: onboardingLoader
        objectName: "onboardingOverlayLoader"
        anchors.fill: parent
        anchors.topMargin: root.topSafeArea
        active: root.navigation.showOnboarding
        asynchronous: true
        function load() {
            setSource(Qt.resolvedUrl("OnboardingOverlay.qml"), { navigation: root.navigation })
        }
        // The card held the focus; once it has gone the keyboard starts again at the window's first region.
        onActiveChanged: active ? load() : root.focusFirstRegion()
        Component.onCompleted: if (active) load()
    }

    // The sidebar's row that Tab reaches (the selected page's), else the first item Tab reaches.
    function focusFirstRegion() {
        if (sidebar.visible && sidebar.item && sidebar.item.focusTabRow())
            return
        const first = root.nextItemInFocusChain(true)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }

    // The onboarding overlay's dimming while the overlay is being made; it takes the pointer and the
    // keys as the overlay does, so nothing behind the card acts meanwhile.
    Rectangle {
        id: onboardingPending
        objectName: "onboardingOverlayPending"
        anchors.fill: parent
        anchors.topMargin: root.topSafeArea
        visible: onboardingLoader.active && onboardingLoader.status !== Loader.Ready
        color: Qt.rgba(0, 0, 0, 0.4)

        ModalFocusScope {
            objectName: "onboardingOverlayPendingFocus"
            anchors.fill: parent
            active: onboardingPending.visible
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    CardPromotionInteractionShield {
        anchors.fill: parent
        visible: root.navigation.isPresentingModalOverlay
    }
}
