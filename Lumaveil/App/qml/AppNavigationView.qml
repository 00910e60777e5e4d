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

    // Behind everything: the accent glow on the page colour, centred right of the sidebar. It is painted
    // once per size, colour or inset change, so playing video in front of it costs no repaint.
    AuroraBackgroundView {
        objectName: "auroraBackground"
        anchors.fill: parent
        leadingInset: root.navigation.auroraLeadingInset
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

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Over a pushed page, or with the sidebar hidden: the bar with the way back (and room for the
            // sidebar button), so that neither sits on the page's own title.
            Item {
                id: navigationBar
                objectName: "navigationBar"
                readonly property bool needed: !root.navigation.showSidebar || (navigationItem !== null && navigationItem.hasBackAction)
                readonly property NavigationItem navigationItem: contentView.model ? contentView.model.navigationItem : null
                Layout.fillWidth: true
                Layout.preferredHeight: needed ? 36 : 0
                visible: needed

                NavigationItemView {
                    objectName: "navigationItemView"
                    anchors.verticalCenter: parent.verticalCenter
                    x: root.navigation.showSidebar ? 4 : sidebarToggle.x + sidebarToggle.width + 4
                    item: navigationBar.navigationItem
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.separatorColor
                }
            }

            ContentView {
                id: contentView
                objectName: "contentView"
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }

    ToolButton {
        id: sidebarToggle
        objectName: "toggleSidebarButton"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.leftMargin: root.navigation.showSidebar ? root.navigation.sidebarWidth - width - 4 : 4
        anchors.topMargin: 4
        height: 28
        // Tab reaches it; a click leaves the keyboard focus where it was.
        focusPolicy: Qt.TabFocus
        text: "\u25EB"
        font.pixelSize: 16
        Accessible.name: root.navigation.showSidebar ? "Hide Sidebar" : "Show Sidebar"
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        onClicked: root.navigation.showSidebar = !root.navigation.showSidebar
        FocusRing { targetRadius: 6 }
    }

    NowPlayingRow {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        navigation: root.navigation
    }

    // The publish form of the router's pending item, centred over the window; its QML is loaded when
    // the form first opens.
    Loader {
        objectName: "publishLumaveilOverlay"
        anchors.fill: parent
        active: root.navigation.isPublishing
        visible: active
        source: Qt.resolvedUrl("PublishLumaveilView.qml")
    }

    // The transient status banner, made the first time it shows (and kept, for its fade-out).
    StatusOverlaySource { id: statusSource }
    Loader {
        objectName: "statusOverlayLoader"
        anchors.fill: parent
        active: (statusSource.overlay !== null && statusSource.overlay.isShown) || status === Loader.Ready
        sourceComponent: StatusOverlayView {
            objectName: "statusOverlay"
            viewModel: statusSource.overlay
        }
    }

    // Remote notices.
    NoticeOverlay {
        anchors.fill: parent
    }

    // Loaded only while onboarding shows (a first run), and made over the frames after the window's
    // first: its card grows in from nothing anyway, and its dimming stands in meanwhile (below).
    Loader {
        id: onboardingLoader
        objectName: "onboardingOverlayLoader"
        anchors.fill: parent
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
