import QtQuick
import QtQuick.Window
import Tovrani.Core
import Tovrani.Product

// The one About window: no title, the size of its content, not resizable. Where the window draws its own
// frame, only a close button over the top of its content, and a drag there moves it; elsewhere the
// desktop's decorations. Its content is built anew at every AboutWindowController.showAbout().
Window {
    id: window
    objectName: "aboutWindow"

    readonly property WindowChrome chrome: WindowChrome { window: window }
    readonly property WindowPalette themePalette: WindowPalette { window: window }

    title: ""
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | (chrome.clientDrawn ? Qt.FramelessWindowHint : 0)
    color: Theme.windowBackgroundColor
    width: content.item ? content.item.implicitWidth : 600
    height: content.item ? content.item.implicitHeight : 284
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    // Escape closes the window, as its close button does.
    Shortcut {
        sequence: StandardKey.Cancel
        context: Qt.WindowShortcut
        onActivated: window.close()
    }

    Loader {
        id: content
        anchors.fill: parent
        sourceComponent: aboutView
    }

    WindowTitleBar {
        objectName: "aboutTitleBar"
        visible: window.chrome.clientDrawn
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 40
        chrome: window.chrome
        transparent: true
        offeredButtons: ["close"]
    }

    WindowResizeEdges {
        anchors.fill: parent
        chrome: window.chrome
        // Not resizable: only the outline.
        enabled: false
    }

    // A new generation destroys the previous view with its state and makes a new one.
    Connections {
        target: AboutWindowController
        function onGenerationChanged() {
            content.sourceComponent = null
            content.sourceComponent = aboutView
        }
    }

    Component {
        id: aboutView
        AboutView {}
    }
}
