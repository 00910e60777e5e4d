import QtQuick
import Tovrani.Core

// A window's title bar, drawn by the window itself where its frame is client-drawn (`chrome.clientDrawn`):
// the desktop's window buttons at either end, the leading and trailing items, and the title; dragging the
// free area moves the window, a double-click maximises or restores it. Where the window manager draws the
// frame, the bar is a toolbar inside the window: items only, no buttons, no title.
// Behind it, the titlebar material from `materialLeadingInset` on, unless `transparent`.
// A window that offers only some of its buttons (a dialog: "close") lists them in `offeredButtons`; without
// "maximize" a double-click leaves the window as it is.
Item {
    id: bar
    objectName: "windowTitleBar"

    required property WindowChrome chrome
    property string title
    property bool transparent: false
    // What lies left of it keeps its own background (a sidebar reaching up under the bar).
    property real materialLeadingInset: 0
    // The navigation items (a back button) and the title start no further left than this.
    property real titleLeadingInset: 0
    default property alias leadingItems: leadingRow.data
    property alias navigationItems: navigationRow.data
    property alias trailingItems: trailingRow.data
    readonly property alias leadingItemsRow: leadingRow
    // Whether what shows through a transparent bar is a picture (a hero). Over one a soft shade lies from
    // `materialLeadingInset` on, so that what sits there reads over any picture: items there draw light
    // (`isLightAt(x)`, x in the bar). Over the window's own content they keep the label colour.
    property bool overPicture: false
    readonly property bool shadesContent: transparent && overPicture
    function isLightAt(x) { return shadesContent && x >= materialLeadingInset }
    // The colour of an item's glyphs or text at that x.
    function itemColorAt(x) { return isLightAt(x) ? "white" : Theme.labelColor }
    readonly property bool showsTitle: chrome.clientDrawn && title.length > 0
    property var offeredButtons: ["minimize", "maximize", "close"]
    // Items that fill the bar behind its buttons, rows and title (a window's own toolbar): where they take
    // no press, a drag still moves the window.
    property alias backdropItems: backdrop.data
    // How far the window buttons reach in from the bar's left and right edges (0 without buttons there).
    readonly property real leadingButtonsExtent: leadingButtons.visible ? leadingButtons.x + leadingButtons.width : 0
    readonly property real trailingButtonsExtent: trailingButtons.visible ? bar.width - trailingButtons.x : 0

    function offered(buttons) {
        return buttons.filter(name => bar.offeredButtons.indexOf(name) >= 0)
    }

    implicitHeight: Theme.toolbarHeight

    Rectangle {
        objectName: "titleBarShade"
        x: bar.materialLeadingInset
        width: parent.width - x
        height: parent.height + 16
        visible: bar.shadesContent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.42) }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    ToolbarBackground {
        objectName: "titleBarMaterial"
        x: bar.materialLeadingInset
        width: parent.width - x
        height: parent.height
        visible: !bar.transparent
    }

    // The free area: a drag moves the window (once the pointer has left the press's spot, so that a
    // double-click still arrives), a double-click maximises or restores it. Where the window manager draws
    // the frame it only holds the pointer (hover, presses, wheels) from what lies under the bar.
    MouseArea {
        objectName: "titleBarDragArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
        property point pressPoint
        property bool handedOver: false
        onPressed: (mouse) => {
            pressPoint = Qt.point(mouse.x, mouse.y)
            handedOver = false
        }
        onPositionChanged: (mouse) => {
            if (!pressed || handedOver || !bar.chrome.clientDrawn)
                return
            const distance = Math.max(Math.abs(mouse.x - pressPoint.x), Math.abs(mouse.y - pressPoint.y))
            if (distance >= Qt.styleHints.startDragDistance)
                handedOver = bar.chrome.startMove()
        }
        onDoubleClicked: {
            if (bar.chrome.clientDrawn && bar.offeredButtons.indexOf("maximize") >= 0)
                bar.chrome.toggleMaximized()
        }
    }

    Item {
        id: backdrop
        objectName: "titleBarBackdrop"
        anchors.fill: parent
    }

    WindowButtons {
        id: leadingButtons
        objectName: "leadingWindowButtons"
        light: bar.isLightAt(x)
        chrome: bar.chrome
        buttons: bar.offered(bar.chrome.leadingButtons)
        visible: buttons.length > 0
        x: 12
        anchors.verticalCenter: parent.verticalCenter
    }


    Row {
        id: navigationRow
        objectName: "titleBarNavigationItems"
        x: Math.max(leadingRow.x + leadingRow.width + 4, bar.titleLeadingInset)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }

    Text {
        id: titleText
        objectName: "titleBarTitle"
        x: navigationRow.x + navigationRow.width + (navigationRow.width > 0 ? 8 : 0)
        width: Math.max(0, trailingRow.x - 12 - x)
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.showsTitle
        text: bar.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: bar.chrome.window && !bar.chrome.window.active && !bar.isLightAt(x) ? Theme.secondaryLabelColor : bar.itemColorAt(x)
    }

    Row {
        id: trailingRow
        objectName: "titleBarTrailingItems"
        x: (trailingButtons.visible ? trailingButtons.x - 12 : bar.width - 12) - width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }

    // After the page's items in the keyboard's order: Tab goes from a page to its own items first.
    Row {
        id: leadingRow
        objectName: "titleBarLeadingItems"
        x: leadingButtons.visible ? leadingButtons.x + leadingButtons.width + 12 : 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }

    WindowButtons {
        id: trailingButtons
        objectName: "trailingWindowButtons"
        light: bar.isLightAt(x)
        chrome: bar.chrome
        buttons: bar.offered(bar.chrome.trailingButtons)
        visible: buttons.length > 0
        x: bar.width - width - 12
        anchors.verticalCenter: parent.verticalCenter
    }
}
