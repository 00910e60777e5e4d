import QtQuick
import Lumaveil.UI
import Tovrani.Core

// The paged, snapping hero carousel. The scroller holds nothing visible; the page layer (optional) and the
// overlay layer follow its position through the controller, which also decides where gestures rest.
// Delegates read their item as parent.modelItem. Items carry an `id`.
// The keyboard: only the current page's overlay takes focus; while the focus is inside, the arrow
// buttons show and are Tab stops, and Left and Right page.
FocusScope {
    id: root

    property var items: []
    property string initialItemId
    property bool showsPageDots: true
    property bool rendersPageLayer: false
    property bool showsEdgeVignette: true
    property Component page
    property Component overlay
    readonly property alias controller: carousel
    readonly property alias scroller: scroller
    signal currentItemChange(var item)
    signal scrollEngagementChange(bool engaged)
    signal scrollProgress(real position)

    clip: true

    HeroCarouselController {
        id: carousel
        itemIds: root.items.map(item => String(item.id))
        initialItemId: root.initialItemId
        viewWidth: root.width
        isHovering: hover.hovered
        onCurrentItemChanged: (index, id) => root.currentItemChange(root.items[index])
        onScrollEngagementChanged: (engaged) => root.scrollEngagementChange(engaged)
        onScrollProgress: (position) => root.scrollProgress(position)
        onScrollRequested: (x, animated) => {
            snap.stop()
            if (animated) {
                snap.to = x
                snap.start()
            } else {
                scroller.contentX = x
            }
        }
    }

    // Paging remakes the overlays: focus that was on one goes on to the current page's.
    property bool overlayHadFocus: false
    readonly property bool keysPage: activeFocus && carousel.count > 1
    function isInOverlay(item) {
        for (let it = item; it && it !== root; it = it.parent) {
            if (it.heroOverlayIndex !== undefined)
                return true
        }
        return false
    }
    // The focus fell back to the scope (its item went): on to the current page's overlay, or to an
    // arrow button that still pages.
    function restoreFocus() {
        if (root.Window.activeFocusItem !== root)
            return
        // While the pages move the current overlay may not be made yet: tried again as they move.
        if (root.overlayHadFocus) {
            focusCurrentOverlay()
            return
        }
        if (leftButton.enabled)
            leftButton.forceActiveFocus(Qt.TabFocusReason)
        else if (rightButton.enabled)
            rightButton.forceActiveFocus(Qt.TabFocusReason)
    }
    function focusCurrentOverlay() {
        for (let i = 0; i < root.children.length; ++i) {
            const child = root.children[i]
            if (child.heroOverlayIndex === carousel.currentIndex && child.item) {
                const stop = child.item.nextItemInFocusChain(true)
                if (!stop || !root.isInOverlay(stop) || stop === child.item)
                    return false
                stop.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
        }
        return false
    }
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const focus = root.Window.activeFocusItem
            if (focus === root) {
                Qt.callLater(root.restoreFocus)
            } else {
                root.overlayHadFocus = root.isInOverlay(focus)
            }
        }
    }
    Connections {
        target: carousel
        function onPositionChanged() {
            if (root.overlayHadFocus && root.Window.activeFocusItem === root)
                Qt.callLater(root.restoreFocus)
        }
    }
    function pageBy(step) {
        if (step < 0 ? carousel.currentIndex < 1 : carousel.currentIndex >= carousel.count - 1)
            return false
        carousel.advance(step)
        return true
    }
    Keys.onLeftPressed: (event) => event.accepted = pageBy(-1)
    Keys.onRightPressed: (event) => event.accepted = pageBy(1)

    Component.onDestruction: carousel.teardown()
    onVisibleChanged: if (!visible) carousel.teardown()

    HoverHandler { id: hover }

    Item {
        anchors.fill: parent
        visible: root.rendersPageLayer
        Repeater {
            model: root.rendersPageLayer ? carousel.pagingPages : []
            delegate: PageView {
                required property var modelData
                modelItem: root.items[modelData.index]
                x: modelData.x
                pageSize: Qt.size(root.width, root.height)
                horizontalBleed: carousel.horizontalBleed
                opacity: modelData.opacity
                z: modelData.z
                content: root.page
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "heroScroller"
        anchors.fill: parent
        interactive: false
        enabled: false // moved only by the handlers below and the snap
        contentWidth: carousel.sideInset + carousel.count * carousel.pageWidth + 2 * carousel.sideInset
        contentHeight: height
        onContentXChanged: carousel.updateScrollMetrics(contentX)

        function clampX(x) { return Math.max(0, Math.min(x, contentWidth - width)) }

        NumberAnimation {
            id: snap
            target: scroller
            property: "contentX"
            duration: 450
            easing.type: Easing.OutCubic
            onRunningChanged: carousel.setAnimating(running)
        }
    }

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: true
        yAxis.enabled: false
        property real startX: 0
        onActiveChanged: {
            if (active) {
                snap.stop()
                startX = scroller.contentX
                carousel.setDragging(true)
            } else {
                // The projected rest point of the fling, snapped by the controller.
                carousel.release(scroller.contentX - centroid.velocity.x * 0.2)
                carousel.setDragging(false)
            }
        }
        onTranslationChanged: if (active) scroller.contentX = scroller.clampX(startX - translation.x)
    }

    function wheel(event) {
        const delta = event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x
        snap.stop()
        carousel.noteWheel()
        scroller.contentX = scroller.clampX(scroller.contentX - delta)
    }
    // Horizontal swipes page; vertical wheels go on to the page's own scroll view.
    WheelHandler { orientation: Qt.Horizontal; onWheel: (event) => root.wheel(event) }

    Repeater {
        model: carousel.overlayPages
        delegate: Loader {
            required property var modelData
            readonly property var modelItem: root.items[modelData.index]
            readonly property int heroOverlayIndex: modelData.index
            anchors.fill: parent
            // The other pages' overlays, faded or not, take no focus and no clicks.
            enabled: modelData.index === carousel.currentIndex
            visible: opacity > 0
            opacity: modelData.opacity
            z: 1 + modelData.z
            sourceComponent: root.overlay
        }
    }

    // Over the pages, under their overlays.
    HeroEdgeVignette {
        objectName: "heroEdgeVignette"
        z: 0.5
        anchors.fill: parent
        visible: root.showsEdgeVignette
    }

    PageDots {
        objectName: "heroPageDots"
        z: 3
        visible: root.showsPageDots
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        count: carousel.count
        currentIndex: carousel.currentIndex
    }

    CarouselNavButton {
        id: leftButton
        objectName: "heroLeftButton"
        z: 4
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        // Shown on hover, and at once while the keyboard is in the hero (then a Tab stop too).
        takesKeys: true
        enabled: carousel.currentIndex >= 1
        property real hoverOpacity: carousel.isHovering && enabled ? 1 : 0
        Behavior on hoverOpacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
        visible: opacity > 0
        opacity: root.keysPage && enabled ? 1 : hoverOpacity
        onClicked: carousel.advance(-1)
    }
    CarouselNavButton {
        id: rightButton
        objectName: "heroRightButton"
        z: 4
        pointsRight: true
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        // Shown on hover, and at once while the keyboard is in the hero (then a Tab stop too).
        takesKeys: true
        enabled: carousel.currentIndex < carousel.count - 1
        property real hoverOpacity: carousel.isHovering && enabled ? 1 : 0
        Behavior on hoverOpacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
        visible: opacity > 0
        opacity: root.keysPage && enabled ? 1 : hoverOpacity
        onClicked: carousel.advance(1)
    }
}
