import QtQuick
import Tovrani.Core

// A window whose content starts with its toolbar as a 52-point bar; the desktop keeps the decorations.
// The toolbar is the window's toolbar for whoever holds only the window (stack and split navigation).
Window {
    id: window

    readonly property Toolbar toolbarView: Toolbar { window: window }
    // The window's content, laid out below the toolbar.
    default property alias content: contentArea.data
    readonly property Item contentArea: contentArea

    color: Theme.windowBackgroundColor

    Item {
        id: contentArea
        objectName: "toolbarWindowContent"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    ToolbarView {
        id: bar
        model: window.toolbarView.model
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: Theme.toolbarHeight
        z: 1
    }
}
