// A user's picture in a circle, or the placeholder person when there is none.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Item {
    id: root
    property var image
    property bool hasImage: false
    property bool outlined: true

    Rectangle {
        objectName: "avatarPlaceholder"
        visible: !root.hasImage
        anchors.fill: parent
        radius: width / 2
        color: Theme.isDark ? Qt.rgba(0.32, 0.33, 0.36, 1) : Qt.rgba(0.82, 0.83, 0.86, 1)
        SymbolImage {
            anchors.centerIn: parent
            size: parent.width * 0.62
            name: "person.crop.circle"
            color: Theme.isDark ? Qt.rgba(0.62, 0.63, 0.66, 1) : Qt.rgba(0.55, 0.56, 0.6, 1)
        }
    }
    ProfileAvatarImage {
        objectName: "avatarPicture"
        visible: root.hasImage
        anchors.fill: parent
        image: root.hasImage ? root.image : null
    }
    Rectangle {
        visible: root.outlined
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1.5
        border.color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.15)
    }
}
