// The update badge: an orange gradient with a light outline, drawn stronger in the light appearance.
import QtQuick
import Tovrani.Core

Item {
    id: row
    property string title
    property bool windowActive: true
    signal tapped()
    // A tap of the pointer (tapped() follows).
    signal pointerTapped()
    // The focus ring shows while the row has the focus (the menu hides it after a click).
    property bool showsRing: true

    implicitHeight: 40
    Accessible.role: Accessible.Button
    Accessible.name: row.title
    Keys.onReturnPressed: row.tapped()
    Keys.onEnterPressed: row.tapped()
    Keys.onSpacePressed: row.tapped()

    Rectangle {
        objectName: "badge"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 36
        radius: 8
        border.width: 1
        border.color: Qt.rgba(1.0, 0.6, 0.25, Theme.isDark ? 0.8 : 1.0)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(1.0, 0.6, 0.2, Theme.isDark ? 0.7 : 0.9) }
            GradientStop { position: 1; color: Qt.rgba(1.0, 0.4, 0.1, Theme.isDark ? 0.6 : 0.8) }
        }

        Item {
            anchors { fill: parent; leftMargin: 8 }
            opacity: row.windowActive ? 1.0 : 0.5
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                x: (22 - width) / 2
                size: 16.5
                name: "arrow.down.circle.fill"
                color: Qt.rgba(1.0, 0.95, 0.9, 1.0)
            }
            Text {
                objectName: "title"
                anchors.verticalCenter: parent.verticalCenter
                x: 30
                text: row.title
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Qt.rgba(1.0, 0.95, 0.9, 1.0)
            }
        }
    }

    TapHandler {
        onTapped: {
            row.pointerTapped()
            row.tapped()
        }
    }
    FocusRing { anchors.bottomMargin: 4 - (offset + border.width); targetRadius: 8; offset: -1; active: row.activeFocus && row.showsRing }
}
