// A playlist's artwork inside a card or header tile: the image, the generated Favorites artwork, or the
// rounded placeholder.
import QtQuick
import Tovrani.Core

Item {
    id: root
    objectName: "playlistArtworkView"

    property string source
    property bool isFavorites: false

    Rectangle {
        objectName: "playlistArtworkPlaceholder"
        anchors.fill: parent
        radius: 10
        color: Theme.quaternaryLabelColor
        visible: !root.isFavorites && image.status !== Image.Ready
    }

    Image {
        id: image
        objectName: "playlistArtworkImage"
        anchors.fill: parent
        source: root.isFavorites ? "" : root.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize: Qt.size(width * 2, height * 2)
    }

    // Favorites: a warm gradient with the heart.
    Rectangle {
        objectName: "favoritesArtwork"
        anchors.fill: parent
        visible: root.isFavorites
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.lumaveilPink }
            GradientStop { position: 1; color: Theme.lumaveilSalmon }
        }
        Icon {
            anchors.centerIn: parent
            name: "heart.fill"
            size: Math.round(parent.width * 0.36)
            color: "white"
        }
    }
}
