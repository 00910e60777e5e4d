// "by" and the author: the chip (avatar and name, opens the profile) once the profile is loaded, a small
// spinner chip while it loads, or "Creator unavailable".
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.App

RowLayout {
    id: root
    objectName: "detailAuthorLine"

    required property DetailHeroOverlayModel model
    readonly property bool unavailable: model.authorLoadState === "unavailable"

    spacing: 6

    Text {
        text: qsTr("by")
        textFormat: Text.PlainText
        font: Theme.calloutFont
        color: Qt.rgba(1, 1, 1, 0.8)
    }

    Item {
        implicitWidth: root.unavailable ? unavailableText.implicitWidth : (root.model.showsAuthorChip ? chip.implicitWidth : placeholder.implicitWidth)
        implicitHeight: Math.max(26, unavailableText.implicitHeight)
        Behavior on implicitWidth { NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.InOutQuad } }

        // The loaded author.
        Rectangle {
            id: chip
            objectName: "detailAuthorChip"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: chipRow.implicitWidth + 4 + 7
            implicitHeight: chipRow.implicitHeight + 6
            radius: height / 2
            color: Qt.rgba(1, 1, 1, chipArea.containsMouse ? 0.22 : 0.15)
            opacity: root.model.showsAuthorChip ? 1 : 0
            scale: root.model.showsAuthorChip ? 1 : 0.9
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.InOutQuad } }
            Behavior on scale { NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.InOutQuad } }
            RowLayout {
                id: chipRow
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Item {
                    objectName: "detailAuthorAvatar"
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    // The placeholder avatar: a person on a grey disc.
                    Rectangle {
                        anchors.fill: parent
                        visible: root.model.authorAvatarUrl.length === 0
                        radius: width / 2
                        color: "#8e8e93"
                        Icon {
                            anchors.centerIn: parent
                            name: "person.crop.circle"
                            size: 20
                            color: "#f2f2f7"
                        }
                    }
                    Image {
                        anchors.fill: parent
                        visible: root.model.authorAvatarUrl.length > 0
                        source: root.model.authorAvatarUrl
                        sourceSize: Qt.size(40, 40)
                        fillMode: Image.PreserveAspectCrop
                        layer.enabled: true
                        layer.effect: DetailCircleMask {}
                    }
                }
                Text {
                    objectName: "detailAuthorName"
                    text: root.model.authorName
                    textFormat: Text.PlainText
                    font: Theme.calloutFont
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
            }
            MouseArea {
                id: chipArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                enabled: root.model.showsAuthorChip
                onClicked: root.model.openAuthorProfile()
            }
        }

        // Loading.
        Rectangle {
            id: placeholder
            objectName: "detailAuthorPlaceholder"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 20 + 4 + 7
            implicitHeight: 26
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.15)
            opacity: !root.unavailable && !root.model.showsAuthorChip ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.InOutQuad } }
            BusyIndicator {
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                scale: 0.5
                running: placeholder.visible
                palette.dark: "white"
            }
        }

        Text {
            id: unavailableText
            objectName: "detailAuthorUnavailable"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Creator unavailable")
            textFormat: Text.PlainText
            font: Theme.calloutFont
            color: Qt.rgba(1, 1, 1, 0.8)
            opacity: root.unavailable ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.InOutQuad } }
        }
    }
}
