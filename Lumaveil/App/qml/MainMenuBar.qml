// The main menu: application, File, Edit, View, Window and Help. Editing commands go to the item with
// the keyboard focus.
import QtQuick
import QtQuick.Controls
import Lumaveil.App

MenuBar {
    id: bar
    objectName: "mainMenu"

    required property ApplicationWindow window
    readonly property string appName: AppShell.menus.applicationName

    // A menu as wide as its widest item, so that no item's text is cut short.
    component FittingMenu: Menu {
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

    function focusItemCall(method) {
        const item = bar.window.activeFocusItem
        if (item && typeof item[method] === "function")
            item[method]()
    }

    FittingMenu {
        objectName: "applicationMenu"
        title: bar.appName
        MenuItem {
            objectName: "aboutItem"
            text: "About " + bar.appName
            enabled: AppShell.menus.canShowAbout
            onTriggered: AppShell.menus.showAbout()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "checkForUpdatesItem"
            text: AppShell.menus.checkForUpdatesTitle
            enabled: AppShell.menus.canCheckForUpdates
            onTriggered: AppShell.menus.checkForUpdates()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "hideItem"
            action: Action {
                text: "Hide " + bar.appName
                shortcut: "Ctrl+H"
                onTriggered: bar.window.showMinimized()
            }
        }
        MenuSeparator {}
        MenuItem {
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
        MenuItem {
            objectName: "createNewLumaveilItem"
            action: Action {
                text: "Create New Lumaveil"
                shortcut: "Ctrl+N"
                onTriggered: AppShell.menus.createNewLumaveil()
            }
        }
    }

    FittingMenu {
        objectName: "editMenu"
        title: "Edit"
        MenuItem {
            objectName: "undoItem"
            action: Action { text: "Undo"; shortcut: "Ctrl+Z"; onTriggered: bar.focusItemCall("undo") }
        }
        MenuItem {
            objectName: "redoItem"
            action: Action { text: "Redo"; shortcut: "Ctrl+Shift+Z"; onTriggered: bar.focusItemCall("redo") }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "cutItem"
            action: Action { text: "Cut"; shortcut: "Ctrl+X"; onTriggered: bar.focusItemCall("cut") }
        }
        MenuItem {
            objectName: "copyItem"
            action: Action { text: "Copy"; shortcut: "Ctrl+C"; onTriggered: bar.focusItemCall("copy") }
        }
        MenuItem {
            objectName: "pasteItem"
            action: Action { text: "Paste"; shortcut: "Ctrl+V"; onTriggered: bar.focusItemCall("paste") }
        }
        MenuItem {
            objectName: "selectAllItem"
            action: Action { text: "Select All"; shortcut: "Ctrl+A"; onTriggered: bar.focusItemCall("selectAll") }
        }
    }

    FittingMenu {
        objectName: "viewMenu"
        title: "View"
    }

    FittingMenu {
        objectName: "windowMenu"
        title: "Window"
        MenuItem {
            objectName: "closeItem"
            action: Action { text: "Close"; shortcut: "Ctrl+W"; onTriggered: bar.window.close() }
        }
        MenuItem {
            objectName: "minimizeItem"
            action: Action { text: "Minimize"; shortcut: "Ctrl+M"; onTriggered: bar.window.showMinimized() }
        }
        MenuItem {
            objectName: "zoomItem"
            text: "Zoom"
            onTriggered: bar.window.visibility === Window.Maximized ? bar.window.showNormal() : bar.window.showMaximized()
        }
        MenuSeparator {}
        MenuItem {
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
        MenuItem {
            objectName: "visitWebsiteItem"
            text: "Visit Website"
            onTriggered: AppShell.help.visitWebsite()
        }
        MenuItem {
            objectName: "reportProblemItem"
            text: "Report a Problem"
            onTriggered: AppShell.help.reportProblem()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "extraDebugLoggingItem"
            text: "Extra Debug Logging"
            checkable: true
            checked: AppShell.help.extraDebugLoggingEnabled
            // The item's own toggle already flipped `checked`; the handler gets the state it had.
            onTriggered: checked = AppShell.help.toggleExtraDebugLogging(!checked)
        }
    }
}
