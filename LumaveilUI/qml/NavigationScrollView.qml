import QtQuick
import QtQuick.Controls
import Lumaveil.UI

// A page's vertical scroll container: `navigationTitle` is the page title once the page has scrolled past
// `titleThreshold` (empty before); as a page's root it titles the main window. `isScrollLocked` holds the
// position where the lock began.
Flickable {
    id: root

    property string title
    property alias titleThreshold: state.titleThreshold
    property alias isScrollLocked: state.isScrollLocked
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
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    NavigationScrollState {
        id: state
        title: root.title
        onScrollOffsetChange: (offset) => root.scrollOffsetChange(offset)
    }

    onContentYChanged: {
        const correction = state.observeOffset(contentY)
        if (correction !== undefined)
            contentY = correction
    }
    Column {
        id: column
        width: root.width
    }
}
