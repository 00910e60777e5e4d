// The main window: the menu bar over the navigation view.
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
    color: Theme.windowBackgroundColor
    palette.window: Theme.windowBackgroundColor
    palette.windowText: Theme.labelColor
    palette.text: Theme.labelColor
    palette.base: Theme.controlBackgroundColor
    // Fusion draws the button colour as it is: the control colour (translucent in dark) over the window.
    palette.button: Qt.tint(Theme.windowBackgroundColor, Theme.controlColor)
    palette.buttonText: Theme.labelColor
    palette.highlight: Theme.controlAccentColor

    menuBar: MainMenuBar {
        window: window
    }

    // The title of the page on top; the window's title follows it ("Lumaveil" without one).
    readonly property string pageTitle: rootView.navigationTitle

    AppRootView {
        id: rootView
        anchors.fill: parent
    }
}
