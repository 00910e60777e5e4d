// The page of one route. Pages that have not landed yet show an empty page titled by the route.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Item {
    id: page
    objectName: destination.routeID

    required property BrowserDestination destination

    // Only the page on screen drives the titlebar.
    onVisibleChanged: destination.isVisible = visible
    Component.onCompleted: destination.isVisible = visible
    Component.onDestruction: destination.isVisible = false

    // The page's file, and whether it is given the destination. Only this page's QML is loaded, when the
    // page is made: the window's first frame loads no other page.
    readonly property var pageFiles: ({
        "discover": ["DiscoverView.qml", false],
        "editor": ["EditorView.qml", false],
        "library": ["LibraryView.qml", false],
        "browse": ["BrowseView.qml", true],
        "feedback": ["FeedbackView.qml", false],
        "playlists": ["PlaylistsPage.qml", false],
        "playlistDetail": ["PlaylistDetailPage.qml", true],
        "settings": ["SettingsPage.qml", false],
        "lumaveilDetail": ["DetailPage.qml", true],
        "userProfile": ["ProfilePage.qml", true]
    })

    // What the page on top asks of the window, each declared on the page's root item when it has it: a
    // title for the window, a transparent title bar while it rests at its top, whether a picture shows
    // through it, and its toolbar items.
    function pageValue(name, fallback) {
        return pageLoader.item && pageLoader.item[name] !== undefined ? pageLoader.item[name] : fallback
    }
    Binding { target: page.destination; property: "navigationTitle"; value: String(page.pageValue("navigationTitle", "")) }
    Binding { target: page.destination; property: "titlebarTransparent"; value: Boolean(page.pageValue("titlebarTransparent", false)) }
    Binding { target: page.destination; property: "titlebarOverPicture"; value: Boolean(page.pageValue("titlebarOverPicture", false)) }
    Binding { target: page.destination; property: "toolbarTrailingContent"; value: page.pageValue("toolbarTrailingContent", null) }

    Loader {
        id: pageLoader
        anchors.fill: parent
        Component.onCompleted: {
            const file = page.pageFiles[page.destination.pageKind]
            if (!file)
                setSource(Qt.resolvedUrl("RoutePlaceholderPage.qml"), { title: page.destination.title })
            else if (file[1])
                setSource(Qt.resolvedUrl(file[0]), { destination: page.destination })
            else
                setSource(Qt.resolvedUrl(file[0]))
        }
    }
}
