// The main window: the navigation view under its title bar, and the main menu. Where the window draws
// its own frame the menu sits in the title bar; else in a bar of its own under the desktop's frame.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Lumaveil"
    width: 980
    height: 612
    // The minimum size is the controller's: 980 × 612, or less on a screen smaller than that.
    color: chrome.translucent ? "transparent" : Theme.windowBackgroundColor
    readonly property WindowPalette themePalette: WindowPalette { window: window }

    readonly property WindowChrome chrome: WindowChrome {
        window: window
    }
    // The height at the top that the title bar covers (SafeArea.top of every item in the window).
    readonly property real topSafeArea: rootView.topSafeArea
    // The height at the bottom that the now-playing bar covers (SafeArea.bottom).
    readonly property real bottomSafeArea: rootView.bottomSafeArea
    readonly property MainMenuBar mainMenu: MainMenuBar {
        window: window
        inTitleBar: window.chrome.clientDrawn
    }
    menuBar: chrome.clientDrawn ? null : mainMenu

    // The title of the page on top; the window's title follows it ("Lumaveil" without one).
    readonly property string pageTitle: rootView.navigationTitle

    AppRootView {
        id: rootView
        anchors.fill: parent
        chrome: window.chrome
    }

    WindowResizeEdges {
        anchors.fill: parent
        z: 10000
        chrome: window.chrome
    }

    Component.onCompleted: {
        if (chrome.clientDrawn)
            mainMenu.parent = rootView.titleBarMenuSlot
    }
}
