// The bar's leading section: previous item, play or pause, next item.
import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.App

RowLayout {
    id: root
    objectName: "playerControls"

    property PlayerControlsModel model: PlayerControlsModel {}
    // The bar's background, which the buttons' fills blend into.
    property Item backdrop: null

    spacing: 0

    HUDBarButtonItem {
        objectName: "previousButton"
        Layout.fillHeight: true
        backdrop: root.backdrop
        implicitWidth: 30
        enabled: root.model.canSkip
        opacity: root.model.skipOpacity
        help: qsTr("Previous playlist item")
        onTapped: root.model.previous()
        SymbolImage {
            anchors.centerIn: parent
            name: "backward.fill"
            size: 14
            color: parent.parent.foregroundColor
        }
    }

    HUDBarItem {
        objectName: "playPauseButton"
        Layout.fillHeight: true
        backdrop: root.backdrop
        implicitWidth: 36
        help: root.model.playHelp
        Accessible.name: root.model.playHelp
        onTapped: root.model.togglePlayback()
        HUDSymbol {
            objectName: "playPauseSymbol"
            anchors.centerIn: parent
            symbol: root.model.playSymbol
            size: 22
            color: parent.parent.foregroundColor
        }
    }

    HUDBarButtonItem {
        objectName: "nextButton"
        Layout.fillHeight: true
        Layout.rightMargin: 5
        backdrop: root.backdrop
        implicitWidth: 30
        enabled: root.model.canSkip
        opacity: root.model.skipOpacity
        help: qsTr("Skip to next playlist item")
        onTapped: root.model.next()
        SymbolImage {
            anchors.centerIn: parent
            name: "forward.fill"
            size: 14
            color: parent.parent.foregroundColor
        }
    }
}
