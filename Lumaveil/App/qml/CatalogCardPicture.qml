// The picture and title of a catalog card, drawn from its surface: the thumbnail (faded in after a
// load, at once from memory), a placeholder while loading, the title over a dark fade at the bottom.
import QtQuick
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: root

    required property LumaveilCardSurface surface
    property string title
    property real cornerRadius: 14

    CardThumbnailView {
        id: frame
        anchors.fill: parent
        cornerRadius: root.cornerRadius
        shadow: true

        Rectangle {
            anchors.fill: parent
            color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.06)
        }

        Rectangle {
            objectName: "catalogCardPlaceholder"
            anchors.fill: parent
            visible: root.surface.isLoading && picture.status !== Image.Ready
            color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.08)
            SequentialAnimation on opacity {
                running: parent.visible
                loops: Animation.Infinite
                NumberAnimation { from: 0.45; to: 1; duration: 750; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 1; to: 0.45; duration: 750; easing.type: Easing.InOutQuad }
            }
        }

        Image {
            id: picture
            objectName: "catalogCardImage"
            anchors.fill: parent
            // HEIC thumbnails decode off the UI thread through the card image provider.
            source: root.surface.imageUrl.length > 0 ? CardImages.url(root.surface.imageUrl) : ""
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: Math.ceil(width * 2)
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity {
                enabled: root.surface.fadesIn
                NumberAnimation { duration: 300; easing.type: Easing.InQuad }
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, titleText.implicitHeight + 28)
            visible: root.title.length > 0
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.55) }
            }
        }

        Text {
            id: titleText
            objectName: "catalogCardTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
