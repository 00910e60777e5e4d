// One tab of the player bar: the playing lumaveil's thumbnail, the display's name over the playlist or
// title, and the desktop speed when it is not normal. Given less room than it wants, it is cut at its
// trailing edge, never squeezed.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

IdealOrSmallerWidth {
    id: root

    required property PlayerTabModel tab

    maxWidth: 200
    clip: true

    RowLayout {
        spacing: 8

        Item {
            objectName: "playerTabThumbnail"
            Layout.preferredWidth: 34 * 1.6
            Layout.preferredHeight: 34
            Layout.rightMargin: 0

            Rectangle {
                id: thumbnailShape
                anchors.fill: parent
                radius: 6
                color: Qt.rgba(0.56, 0.56, 0.58, 0.8)
                layer.enabled: (root.tab ? root.tab.hasThumbnail : false)
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: thumbnailShape.width
                        height: thumbnailShape.height
                        radius: 6
                    }
                }
                Image {
                    id: thumbnail
                    objectName: "playerTabThumbnailImage"
                    anchors.fill: parent
                    // Library thumbnails are HEIC: decoded off the UI thread by the cards' image provider.
                    source: root.tab && root.tab.hasThumbnail ? CardImages.url(root.tab.thumbnailUrl) : ""
                    sourceSize: Qt.size(110, 68)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: (root.tab ? root.tab.hasThumbnail : false)
                    opacity: status === Image.Ready ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.InOutQuad } }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: "transparent"
                border.width: 0.5
                border.color: "white"
                opacity: 0.12
            }
        }

        ColumnLayout {
            spacing: 2
            Layout.rightMargin: 4 + ((root.tab ? root.tab.showsSpeed : false) ? 0 : 6)
            Text {
                objectName: "playerTabTitle"
                text: (root.tab ? root.tab.title : "")
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.labelColor
            }
            Text {
                objectName: "playerTabSubtitle"
                readonly property bool hasProblem: (root.tab ? root.tab.hasProblem : false)
                text: (root.tab ? root.tab.subtitle : "")
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.letterSpacing: -0.15
                // The agent's reason for an empty desktop can be long: cut to the bar, whole in the tooltip.
                elide: Text.ElideRight
                Layout.maximumWidth: hasProblem ? 240 : -1
                color: hasProblem ? Theme.redColorLighter : Theme.blend(Theme.labelColor, 0.5, Theme.secondaryLabelColor)
                ToolTip.text: text
                ToolTip.visible: hasProblem && problemHover.hovered && truncated
                HoverHandler { id: problemHover }
            }
        }

        Text {
            objectName: "playerTabSpeed"
            visible: (root.tab ? root.tab.showsSpeed : false)
            text: (root.tab ? root.tab.speedLabel : "")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.secondaryLabelColor
            Layout.rightMargin: 6
            ToolTip.text: (root.tab ? root.tab.speedHelp : "")
            ToolTip.visible: speedHover.hovered
            HoverHandler { id: speedHover }
        }
    }
}
