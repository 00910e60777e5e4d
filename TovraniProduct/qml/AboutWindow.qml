import QtQuick
import QtQuick.Window
import Tovrani.Core
import Tovrani.Product

// The one About window: desktop decorations without a title, the size of its content, not resizable.
// Its content is built anew at every AboutWindowController.showAbout().
Window {
    id: window
    objectName: "aboutWindow"

    title: ""
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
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
