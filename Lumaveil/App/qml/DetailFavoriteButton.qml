// The circular heart of the detail page's action row; its colour comes from the host (white over the hero).
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

Button {
    id: root
    objectName: "detailFavoriteButton"

    property alias lumaveilId: favoriteModel.lumaveilId
    property color foreground: "white"
    readonly property FavoriteButtonModel model: favoriteModel

    FavoriteButtonModel {
        id: favoriteModel
        isDetail: true
    }

    enabled: !favoriteModel.isBusy
    // Tab reaches it; a click leaves the keyboard focus where it was.
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    Accessible.name: favoriteModel.helpText
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: favoriteModel.helpText

    contentItem: Item {
        Icon {
            objectName: "detailFavoriteButtonIcon"
            anchors.centerIn: parent
            name: favoriteModel.symbolName
            size: 16
            color: root.foreground
            opacity: root.enabled ? 1 : 0.5
        }
    }

    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(1, 1, 1, root.down ? 0.3 : (root.hovered ? 0.24 : 0.18))
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.22)
    }

    FocusRing { objectName: "detailFavoriteFocusRing"; targetRadius: width / 2 }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    onClicked: favoriteModel.toggleFavorite()
}
