import QtQuick
import Qt5Compat.GraphicalEffects
import Tovrani.Core

// The generated artwork of the Favorites playlist: a dark diagonal gradient with a large white star.
// Fills whatever its container gives it; the container clips it.
Item {
    id: root
    objectName: "favoritesArtwork"

    LinearGradient {
        anchors.fill: parent
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.14, 0.13, 0.24, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.07, 0.067, 0.12, 1) }
        }
    }

    Image {
        id: star
        width: root.width / 2
        height: width
        anchors.centerIn: parent
        source: IconRegistry.url("star.fill")
        sourceSize: Qt.size(width * 2, height * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: false
    }

    LinearGradient {
        objectName: "favoritesArtworkStar"
        anchors.fill: star
        source: star
        start: Qt.point(0, 0)
        end: Qt.point(0, height)
        gradient: Gradient {
            GradientStop { position: 0; color: "white" }
            GradientStop { position: 1; color: Qt.rgba(0.72, 0.72, 0.72, 1) }
        }
    }
}
