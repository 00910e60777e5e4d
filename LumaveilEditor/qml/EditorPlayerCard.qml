import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// The player card: the editor's preview at 16:9 on black with its trimming controls while they are open.
Item {
    id: card
    required property EditorAssetViewModel model
    objectName: "editorPlayerCard"

    EditorCardShadow {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.33)
        radius: 8
        cornerRadius: 16
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 16
        color: Qt.rgba(0, 0, 0, 0.2)

        Rectangle {
            id: screen
            anchors.fill: parent
            anchors.margins: 12
            radius: 12
            color: "black"
            clip: true

            EditorVideoItem {
                id: preview
                objectName: "editorVideoItem"
                editor: card.model.editor
                anchors.centerIn: parent
                width: Math.min(parent.width, parent.height * 16 / 9)
                height: width * 9 / 16

                TapHandler {
                    enabled: !preview.isTrimming
                    onTapped: preview.togglePlayback()
                }
            }

            Loader {
                objectName: "editorTrimBarLoader"
                active: preview.isTrimming
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 10
                sourceComponent: EditorTrimBar { video: preview }
            }
        }
    }
}
