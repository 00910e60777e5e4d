// The Profile row: the user's small avatar (the placeholder without one) in a ring coloured by the points
// tier (the tiered avatar's ring).
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

Item {
    id: row
    property bool selected: false
    property bool opening: false
    property bool windowActive: true
    property var ringColors: []
    property var avatarImage
    property bool hasAvatar: false
    readonly property bool hovered: hover.hovered
    signal tapped()
    // A tap of the pointer (tapped() follows).
    signal pointerTapped()
    // The focus ring shows while the row has the focus (the menu hides it after a click).
    property bool showsRing: true

    implicitHeight: 36
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Profile")
    Keys.onReturnPressed: if (!row.opening) row.tapped()
    Keys.onEnterPressed: if (!row.opening) row.tapped()
    Keys.onSpacePressed: if (!row.opening) row.tapped()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.quaternaryLabelColor
        opacity: row.selected ? 1.0 : (row.hovered ? 0.5 : 0)
    }

    Item {
        anchors { fill: parent; leftMargin: 8 }
        opacity: row.windowActive ? 1.0 : 0.5

        Item {
            id: avatar
            objectName: "avatar"
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            ProfileAvatarPicture {
                anchors.fill: parent
                outlined: false
                image: row.avatarImage
                hasImage: row.hasAvatar
            }
            TieredAvatarRing {
                objectName: "tierRing"
                anchors.fill: parent
                diameter: 22
                lineWidth: 1.5
                colors: row.ringColors
            }
        }
        Text {
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            x: 30
            height: 16
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Profile")
            font.pixelSize: 13
            color: row.selected ? Theme.sidebarSelectedLabelColor : Theme.labelColor
        }
    }

    BusyIndicator {
        objectName: "openingIndicator"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        width: 16
        height: 16
        running: row.opening
        visible: row.opening
    }

    HoverHandler { id: hover; enabled: !row.opening }
    TapHandler {
        enabled: !row.opening
        onTapped: {
            row.pointerTapped()
            row.tapped()
        }
    }
    FocusRing { targetRadius: 8; offset: -1; active: row.activeFocus && row.showsRing }
}
