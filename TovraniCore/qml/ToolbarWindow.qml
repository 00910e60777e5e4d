import QtQuick
import Tovrani.Core

// A window whose content starts with its toolbar as a 52-point bar. Where the window draws its own frame,
// the toolbar is its title bar: the toolbar's material, groups and hairline fill it behind the window
// buttons, its free area drags and double-click maximises, the edges resize; the title stays for taskbars
// only. Elsewhere the desktop keeps the decorations and the toolbar sits under them.
// The toolbar is the window's toolbar for whoever holds only the window (stack and split navigation).
Window {
    id: window

    readonly property Toolbar toolbarView: Toolbar { window: window }
    readonly property WindowChrome chrome: WindowChrome { window: window }
    // The window's content, laid out below the toolbar.
    default property alias content: contentArea.data
    readonly property Item contentArea: contentArea

    color: Theme.windowBackgroundColor

    Item {
        id: contentArea
        objectName: "toolbarWindowContent"
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    WindowTitleBar {
        id: titleBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: Theme.toolbarHeight
        z: 1
        chrome: window.chrome
        // The toolbar draws the material itself, from its leading inset on.
        transparent: true

        backdropItems: ToolbarView {
            model: window.toolbarView.model
            anchors.fill: parent
            leadingClearance: titleBar.leadingButtonsExtent
            trailingClearance: titleBar.trailingButtonsExtent
        }
    }

    WindowResizeEdges {
        anchors.fill: parent
        z: 10000
        chrome: window.chrome
    }
}
