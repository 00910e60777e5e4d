import QtQuick
import Lumaveil.UI
import Tovrani.Core

// The paged, snapping hero carousel. The scroller holds nothing visible; the page layer (optional) and the
// overlay layer follow its position through the controller, which also decides where gestures rest.
// Delegates read their item as parent.modelItem. Items carry an `id`.
Item {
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
            anchors.fill: parent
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
        objectName: "heroLeftButton"
        z: 4
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        visible: opacity > 0
        opacity: carousel.isHovering && carousel.currentIndex >= 1 ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
        onClicked: carousel.advance(-1)
    }
    CarouselNavButton {
        objectName: "heroRightButton"
        z: 4
        pointsRight: true
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: opacity > 0
        opacity: carousel.isHovering && carousel.currentIndex < carousel.count - 1 ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
        onClicked: carousel.advance(1)
    }
}
