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

    // A page that has a title of its own declares `navigationTitle` on its root item; the window shows it
    // while the page is on top.
    Binding {
        target: page.destination
        property: "navigationTitle"
        value: pageLoader.item && pageLoader.item.navigationTitle !== undefined ? String(pageLoader.item.navigationTitle) : ""
    }
    // Likewise what it asks of the title bar: transparent while it rests at its top, and its toolbar items.
    Binding {
        target: page.destination
        property: "titlebarTransparent"
        value: pageLoader.item && pageLoader.item.titlebarTransparent !== undefined ? Boolean(pageLoader.item.titlebarTransparent) : false
    }
    Binding {
        target: page.destination
        property: "toolbarTrailingContent"
        value: pageLoader.item && pageLoader.item.toolbarTrailingContent !== undefined ? pageLoader.item.toolbarTrailingContent : null
    }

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
