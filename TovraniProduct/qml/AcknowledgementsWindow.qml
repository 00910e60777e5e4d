import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Tovrani.Core
import Tovrani.Product

// The acknowledgements file rendered from Markdown, in a titled window of its own that closes and
// minimises; it keeps its size. Where the window draws its own frame, its title bar is the window's own:
// the title, the close and minimise buttons, drag to move.
Window {
    id: window
    objectName: "acknowledgementsWindow"

    // The file to show.
    property string url
    // The file's text as HTML; empty until read or when it cannot be read.
    property string acknowledgements: ""

    readonly property WindowChrome chrome: WindowChrome { window: window }
    readonly property WindowPalette themePalette: WindowPalette { window: window }

    title: qsTr("Acknowledgements")
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint
           | (chrome.clientDrawn ? Qt.FramelessWindowHint : 0)
    width: 500 + 2 * 16 + 16
    height: 600
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: Theme.windowBackgroundColor

    Component.onCompleted: acknowledgements = AboutWindowController.acknowledgementsHtml(url)

    VisualEffectView {
        anchors.fill: parent
        material: VisualEffectView.Material.UnderWindowBackground
        blendingMode: VisualEffectView.BlendingMode.BehindWindow
    }

    WindowTitleBar {
        id: titleBar
        objectName: "acknowledgementsTitleBar"
        visible: window.chrome.clientDrawn
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: visible ? implicitHeight : 0
        z: 1
        chrome: window.chrome
        title: window.title
        offeredButtons: ["minimize", "close"]
    }

    ScrollView {
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        contentWidth: availableWidth

        Item {
            width: 500 + 32
            implicitHeight: card.height + 32

            Rectangle {
                id: card
                objectName: "acknowledgementsCard"
                x: 16
                y: 16
                width: 500
                height: body.implicitHeight + 32
                radius: 8
                color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.05)

                Text {
                    id: body
                    objectName: "acknowledgementsText"
                    x: 16
                    y: 16
                    width: parent.width - 32
                    // Links in the accent colour, which stands out in light and dark alike.
                    text: window.acknowledgements.length > 0 ? "<style>a { color: " + Theme.controlAccentColor + "; }</style>" + window.acknowledgements : ""
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    color: Theme.labelColor
                    onLinkActivated: link => LinkOpener.open(link)
                }
            }
        }
    }

    WindowResizeEdges {
        anchors.fill: parent
        z: 2
        chrome: window.chrome
        // Not resizable: only the outline.
        enabled: false
    }
}
