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

    Loader {
        anchors.fill: parent
        sourceComponent: page.destination.pageKind === "discover" ? discoverPage
                       : page.destination.pageKind === "editor" ? editorPage
                       : page.destination.pageKind === "library" ? libraryPage
                       : page.destination.pageKind === "browse" ? browsePage
                       : page.destination.pageKind === "feedback" ? feedbackPage
                       : page.destination.pageKind === "playlists" ? playlistsPage
                       : page.destination.pageKind === "playlistDetail" ? playlistDetailPage
                       : page.destination.pageKind === "settings" ? settingsPage
                       : page.destination.pageKind === "lumaveilDetail" ? detailPage
                       : page.destination.pageKind === "userProfile" ? profilePage
                       : placeholderPage
    }

    Component {
        id: discoverPage
        DiscoverView {}
    }

    Component {
        id: playlistsPage
        PlaylistsPage {}
    }

    Component {
        id: playlistDetailPage
        PlaylistDetailPage { destination: page.destination }
    }

    Component {
        id: feedbackPage
        FeedbackView {}
    }

    Component {
        id: browsePage
        BrowseView { destination: page.destination }
    }

    Component {
        id: settingsPage
        SettingsPage {}
    }

    Component {
        id: profilePage
        ProfilePage { destination: page.destination }
    }

    Component {
        id: detailPage
        DetailPage { destination: page.destination }
    }

    Component {
        id: libraryPage
        LibraryView {}
    }

    Component {
        id: editorPage
        EditorView {}
    }

    Component {
        id: placeholderPage
        RoutePlaceholderPage {
            title: page.destination.title
        }
    }
}
