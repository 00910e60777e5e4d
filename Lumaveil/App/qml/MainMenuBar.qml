// The main menu: application, File, Edit, View, Window and Help. Editing commands go to the item with
// the keyboard focus.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

MenuBar {
    id: bar
    objectName: "mainMenu"

    required property ApplicationWindow window
    // In the window's own title bar: no bar of its own behind the titles.
    property bool inTitleBar: false
    // From this x on the titles lie over a shaded picture in the title bar and draw light; left of it
    // (over the sidebar) in the label colour. A title across that x draws each part in its own colour.
    readonly property real lightTitlesFrom: inTitleBar && parent && parent.lightTitlesFrom !== undefined ? parent.lightTitlesFrom : Number.POSITIVE_INFINITY
    readonly property string appName: AppShell.menus.applicationName
    readonly property AppNavigationModel navigation: AppShell.navigation
    // Whether a command may open a page or change the window's layout: not while a card or a form covers
    // the page (its keys and its menu item alike).
    readonly property bool navigates: navigation !== null && !navigation.isPresentingModalOverlay

    // The bar and its titles in the Theme's colours, as its menus are.
    background: Rectangle {
        implicitHeight: bar.inTitleBar ? 28 : 20
        color: bar.inTitleBar ? "transparent" : Theme.windowBackgroundColor
        Rectangle {
            visible: !bar.inTitleBar
            y: parent.height - height
            width: parent.width
            height: 1
            color: Theme.separatorColor
        }
    }
    delegate: MenuBarItem {
        id: title
        readonly property bool lit: title.down || title.highlighted
        // Whether the title lies over the shaded picture (its middle does).
        readonly property bool overShade: bar.leftPadding + title.x + title.width / 2 >= bar.lightTitlesFrom
        contentItem: Item {
            // Where the light part starts, in this item (a lit title is all in one colour, on its
            // highlight: light over the shade, the label colour elsewhere).
            readonly property real lightFrom: title.lit ? (title.overShade ? 0 : width)
                                            : Math.max(0, Math.min(width, bar.lightTitlesFrom - bar.leftPadding - title.x - x))
            implicitWidth: label.implicitWidth
            implicitHeight: label.implicitHeight
            Item {
                width: parent.lightFrom
                height: parent.height
                clip: true
                Text {
                    id: label
                    objectName: "menuTitleText"
                    width: parent.parent.width
                    height: parent.height
                    text: title.text
                    font: title.font
                    color: Theme.labelColor
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Item {
                x: parent.lightFrom
                width: parent.width - x
                height: parent.height
                clip: true
                Text {
                    objectName: "menuTitleLightText"
                    x: -parent.x
                    width: label.width
                    height: parent.height
                    text: title.text
                    font: title.font
                    color: "white"
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        background: Rectangle {
            implicitWidth: 20
            implicitHeight: 20
            radius: 4
            color: !title.lit ? "transparent" : title.overShade ? Qt.rgba(1, 1, 1, 0.22) : Theme.quaternaryLabelColor
        }
    }

    // A menu as wide as its widest item, so that no item's text is cut short.
    component FittingMenu: ThemedMenu {
        width: {
            let widest = implicitWidth - leftPadding - rightPadding
            for (let i = 0; i < count; ++i) {
                const item = itemAt(i)
                if (item)
                    widest = Math.max(widest, item.implicitWidth)
            }
            return widest + leftPadding + rightPadding
        }
    }
    // A menu closed by Escape or a click elsewhere leaves no title lit, and the keyboard focus goes back
    // to where it was before the bar took it.
    property Item focusBeforeMenu: null
    function menuClosed() {
        // Left and Right close one menu and open the next in the same turn.
        Qt.callLater(() => {
            for (let i = 0; i < bar.count; ++i)
                if (bar.menuAt(i) && bar.menuAt(i).visible)
                    return
            bar.keysOpened = false
        })
        for (let i = 0; i < bar.count; ++i) {
            const title = bar.itemAt(i)
            if (title && !(title.menu && title.menu.visible))
                title.highlighted = false
        }
        if (bar.activeFocus || bar.window.activeFocusItem === null) {
            if (bar.focusBeforeMenu !== null && bar.focusBeforeMenu.visible)
                bar.focusBeforeMenu.forceActiveFocus()
            else
                bar.window.contentItem.forceActiveFocus()
        }
    }
    function menuOpening() {
        const item = bar.window.activeFocusItem
        let inBar = false
        for (let it = item; it !== null; it = it.parent)
            if (it === bar || it === bar.window.Overlay.overlay)
                inBar = true
        if (item !== null && !inBar)
            bar.focusBeforeMenu = item
    }

    // The keyboard, as desktop menu bars have it: Alt with a title's first letter opens that menu, F10
    // the first one, each with its first item highlighted (so is the neighbouring menu that Left or
    // Right opens then); Up and Down walk the items, Return chooses and Escape closes.
    property bool keysOpened: false
    function openFromKeys(index) {
        const title = bar.itemAt(index)
        if (!title || !title.menu)
            return
        bar.keysOpened = true
        for (let i = 0; i < bar.count; ++i) {
            const other = bar.itemAt(i)
            if (i !== index && other && other.menu && other.menu.visible)
                other.menu.dismiss()
        }
        if (title.menu.opened)
            bar.highlightFirstItem(title.menu)
        else if (!title.menu.visible)
            title.triggered()
    }
    function highlightFirstItem(menu) {
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.enabled && item.highlighted !== undefined) {
                menu.currentIndex = i
                return
            }
        }
    }
    function mnemonicOf(index) {
        const title = bar.itemAt(index)
        return title && title.text.length > 0 ? title.text.charAt(0).toUpperCase() : ""
    }
    Component.onCompleted: {
        for (let i = 0; i < bar.count; ++i) {
            const menu = bar.menuAt(i)
            if (menu)
                menu.openedChanged.connect(() => { if (menu.opened && bar.keysOpened) bar.highlightFirstItem(menu) })
        }
    }

    Shortcut {
        sequence: "F10"
        onActivated: bar.openFromKeys(0)
    }
    Instantiator {
        model: bar.count
        delegate: Shortcut {
            required property int index
            sequence: "Alt+" + bar.mnemonicOf(index)
            enabled: bar.mnemonicOf(index).length > 0
            onActivated: bar.openFromKeys(index)
        }
    }

    function focusItemCall(method) {
        const item = bar.window.activeFocusItem
        if (item && typeof item[method] === "function")
            item[method]()
    }

    FittingMenu {
        objectName: "applicationMenu"
        title: bar.appName
        onAboutToShow: bar.menuOpening()
        onClosed: bar.menuClosed()
        MainMenuItem {
            objectName: "aboutItem"
            text: "About " + bar.appName
            enabled: AppShell.menus.canShowAbout
            onTriggered: AppShell.menus.showAbout()
        }
        ThemedMenuSeparator {}
        MainMenuItem {
            objectName: "checkForUpdatesItem"
            text: AppShell.menus.checkForUpdatesTitle
            enabled: AppShell.menus.canCheckForUpdates
            onTriggered: AppShell.menus.checkForUpdates()
        }
        ThemedMenuSeparator {}
        MainMenuItem {
            objectName: "hideItem"
            action: Action {
                text: "Hide " + bar.appName
                shortcut: "Ctrl+H"
                onTriggered: bar.window.showMinimized()
            }
        }
        ThemedMenuSeparator {}
        MainMenuItem {
            objectName: "quitItem"
            action: Action {
                text: "Quit " + bar.appName
                shortcut: "Ctrl+Q"
                onTriggered: bar.window.close()
            }
        }
    }

    FittingMenu {
        objectName: "fileMenu"
        title: "File"
        onAboutToShow: bar.menuOpening()
        onClosed: bar.menuClosed()
        MainMenuItem {
            objectName: "createNewLumaveilItem"
            action: Action {
                text: "Create New Lumaveil"
                shortcut: "Ctrl+N"
                enabled: bar.navigates
                onTriggered: AppShell.menus.createNewLumaveil()
            }
        }
    }

    FittingMenu {
        objectName: "editMenu"
        title: "Edit"
        onAboutToShow: bar.menuOpening()
        onClosed: bar.menuClosed()
        MainMenuItem {
            objectName: "undoItem"
            action: Action { text: "Undo"; shortcut: "Ctrl+Z"; onTriggered: bar.focusItemCall("undo") }
        }
        MainMenuItem {
            objectName: "redoItem"
            action: Action { text: "Redo"; shortcut: "Ctrl+Shift+Z"; onTriggered: bar.focusItemCall("redo") }
        }
        ThemedMenuSeparator {}
        MainMenuItem {
            objectName: "cutItem"
            action: Action { text: "Cut"; shortcut: "Ctrl+X"; onTriggered: bar.focusItemCall("cut") }
        }
        MainMenuItem {
            objectName: "copyItem"
            action: Action { text: "Copy"; shortcut: "Ctrl+C"; onTriggered: bar.focusItemCall("copy") }
        }
        MainMenuItem {
            objectName: "pasteItem"
            action: Action { text: "Paste"; shortcut: "Ctrl+V"; onTriggered: bar.focusItemCall("paste") }
        }
        MainMenuItem {
            objectName: "selectAllItem"
            action: Action { text: "Select All"; shortcut: "Ctrl+A"; onTriggered: bar.focusItemCall("selectAll") }
        }
    }

    // The window's own command: the sidebar, as the title bar's toggle shows or hides it (and, as the
    // toggle, not while a card or a form covers the page).
    FittingMenu {
        objectName: "viewMenu"
        title: "View"
        onAboutToShow: bar.menuOpening()
        onClosed: bar.menuClosed()
        MainMenuItem {
            objectName: "toggleSidebarItem"
            text: bar.navigation && bar.navigation.showSidebar ? "Hide Sidebar" : "Show Sidebar"
            enabled: bar.navigates
            onTriggered: bar.navigation.showSidebar = !bar.navigation.showSidebar
        }
    }

    FittingMenu {
        objectName: "windowMenu"
        title: "Window"
        onAboutToShow: bar.menuOpening()
        onClosed: bar.menuClosed()
        MainMenuItem {
            objectName: "closeItem"
            action: Action { text: "Close"; shortcut: "Ctrl+W"; onTriggered: bar.window.close() }
        }
        MainMenuItem {
            objectName: "minimizeItem"
            action: Action { text: "Minimize"; shortcut: "Ctrl+M"; onTriggered: bar.window.showMinimized() }
        }
        MainMenuItem {
            objectName: "zoomItem"
            text: "Zoom"
            onTriggered: bar.window.visibility === Window.Maximized ? bar.window.showNormal() : bar.window.showMaximized()
        }
        ThemedMenuSeparator {}
        MainMenuItem {
            objectName: "enterFullScreenItem"
            action: Action {
                text: "Enter Full Screen"
                shortcut: "F11"
                onTriggered: bar.window.visibility === Window.FullScreen ? bar.window.showNormal() : bar.window.showFullScreen()
            }
        }
    }

    FittingMenu {
        objectName: "helpMenu"
        title: "Help"
        onAboutToShow: bar.menuOpening()
        onClosed: bar.menuClosed()
        MainMenuItem {
            objectName: "visitWebsiteItem"
            text: "Visit Website"
            onTriggered: AppShell.help.visitWebsite()
        }
        MainMenuItem {
            objectName: "reportProblemItem"
            text: "Report a Problem"
            enabled: bar.navigates
            onTriggered: AppShell.help.reportProblem()
        }
        ThemedMenuSeparator {}
        MainMenuItem {
            objectName: "extraDebugLoggingItem"
            text: "Extra Debug Logging"
            checkable: true
            checked: AppShell.help.extraDebugLoggingEnabled
            // The item's own toggle already flipped `checked`; the handler gets the state it had.
            onTriggered: checked = AppShell.help.toggleExtraDebugLogging(!checked)
        }
    }
}
