import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI

// A page's vertical scroll container: `navigationTitle` is the page title once the page has scrolled past
// `titleThreshold` (empty before); as a page's root it titles the main window. `isScrollLocked` holds the
// position where the lock began. The view spans the window's title bar; unless `ignoresTopSafeArea`, its
// content rests below the bar (the top margin) and scrolls on under it. Offsets count from that rest.
Flickable {
    id: root

    property string title
    property alias titleThreshold: state.titleThreshold
    property alias isScrollLocked: state.isScrollLocked
    property bool ignoresTopSafeArea: false
    property bool transparentTitlebarAtTop: false
    readonly property alias navigationTitle: state.navigationTitle
    // Raised while the content rests at its top (the titlebar preference; no decoration changes here).
    readonly property bool titlebarTransparent: transparentTitlebarAtTop && contentY + topMargin <= 0.5
    default property alias content: column.data
    signal scrollOffsetChange(real offset)

    clip: true
    // Card hover effects pause while it scrolls.
    CardScroll.hoverPause: true
    contentWidth: width
    contentHeight: column.implicitHeight
    topMargin: ignoresTopSafeArea ? 0 : SafeArea.top
    // The room after the content, so that the last controls scroll clear of the window's bars at the
    // bottom (a page that keeps its own room there sets 0).
    property real bottomInset: SafeArea.bottom
    bottomMargin: bottomInset
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AsNeeded
        // The bar's track starts below the title bar.
        topPadding: root.topMargin
    }

    // The focused item scrolls into view, clear of the title bar and the bars at the bottom; keys the
    // focused item leaves unused scroll the page.
    FocusScroller {
        id: focusScroller
        view: root
        topInset: root.SafeArea.top
        bottomInset: root.SafeArea.bottom
    }
    // Scrolls `item` (inside the content) into view, clear of the window's bars.
    function reveal(item) { focusScroller.reveal(item) }

    NavigationScrollState {
        id: state
        title: root.title
        onScrollOffsetChange: (offset) => root.scrollOffsetChange(offset)
    }

    onContentYChanged: {
        const correction = state.observeOffset(contentY + topMargin)
        if (correction !== undefined)
            contentY = correction - topMargin
    }
    // A Flickable keeps its content offset when the margin changes: content resting at its top stays at
    // its (new) top, anything else keeps its place on screen.
    property real restingMargin: 0
    function followTopMargin() {
        const previous = restingMargin
        restingMargin = topMargin
        if (contentY + previous <= 0.5 && !moving)
            contentY = -topMargin
    }
    onTopMarginChanged: followTopMargin()
    Component.onCompleted: followTopMargin()

    Column {
        id: column
        width: root.width
    }
}
