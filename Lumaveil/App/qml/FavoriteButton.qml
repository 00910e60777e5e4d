// The compact heart of the Library inspector: pink when favourited, a short pop after a change.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

ToolButton {
    id: root
    objectName: "favoriteButton"

    property alias lumaveilId: favoriteModel.lumaveilId
    readonly property FavoriteButtonModel model: favoriteModel

    FavoriteButtonModel {
        id: favoriteModel
    }

    enabled: !favoriteModel.isBusy
    // Tab reaches it; a click leaves the keyboard focus where it was.
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    padding: 2
    Accessible.name: favoriteModel.helpText
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: favoriteModel.helpText
    background: Item {}

    contentItem: Icon {
        objectName: "favoriteButtonIcon"
        name: favoriteModel.symbolName
        size: 18
        // White reads on the dark inspector; the light one needs the label colour.
        color: favoriteModel.isFavorited ? Qt.rgba(1.0, 0.27, 0.45, 1.0) : (Theme.isDark ? "white" : Theme.secondaryLabelColor)
        scale: favoriteModel.isAnimating ? 1.2 : 1.0
        Behavior on scale {
            SpringAnimation {
                spring: Theme.spring(0.3, 0.6).spring
                damping: Theme.spring(0.3, 0.6).damping
            }
        }
    }

    FocusRing { targetRadius: 4 }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    onClicked: favoriteModel.toggleFavorite()
}
