// The layout both display rows share: badge, title over summary, and the chevron that opens the
// playlist options under the row; a hover tint inset 6 from the sides.
import QtQuick
import QtQuick.Layouts
import Tovrani.Core

Item {
    id: root

    property string title
    property string badgeSymbol
    property real badgeSymbolSize: 13
    property color badgeColor: Theme.accentColor
    property color badgeSymbolColor: "white"
    property var summary: []
    property color summaryColor: Theme.accentColor
    property bool isExpanded: false
    property bool mainAreaPressable: false
    readonly property bool isHovered: hover.hovered

    signal mainAreaPressed()
    signal expand()

    // The keyboard: Tab reaches the row; Enter or Space presses its main area, Right opens the options
    // under it and Left closes them.
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: root.title
    Keys.onReturnPressed: if (root.mainAreaPressable) root.mainAreaPressed()
    Keys.onEnterPressed: if (root.mainAreaPressable) root.mainAreaPressed()
    Keys.onSpacePressed: if (root.mainAreaPressable) root.mainAreaPressed()
    Keys.onRightPressed: if (!root.isExpanded) root.expand()
    Keys.onLeftPressed: if (root.isExpanded) root.expand()

    implicitWidth: 260
    implicitHeight: Math.max(34, content.implicitHeight + 8)

    HoverHandler { id: hover }

    Rectangle {
        id: highlight
        objectName: "displayRowHighlight"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 6
        color: root.isHovered ? Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.08) : "transparent"
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 15
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 0

        Rectangle {
            objectName: "displayRowBadge"
            Layout.preferredWidth: 26
            Layout.preferredHeight: 26
            Layout.rightMargin: 8
            radius: 13
            color: root.badgeColor
            Icon {
                objectName: "displayRowBadgeSymbol"
                anchors.centerIn: parent
                name: root.badgeSymbol
                size: root.badgeSymbolSize
                color: root.badgeSymbolColor
            }
        }
        ColumnLayout {
            spacing: 1
            Text {
                objectName: "displayRowTitle"
                text: root.title
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.labelColor
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            DisplayRowSummary {
                objectName: "displayRowSummary"
                parts: root.summary
                color: root.summaryColor
            }
        }
        Item { Layout.fillWidth: true }
        Item {
            objectName: "displayRowChevron"
            Layout.preferredWidth: 32
            Layout.fillHeight: true
            Layout.rightMargin: 8
            Icon {
                anchors.centerIn: parent
                name: "chevron.forward"
                size: 12
                color: Theme.secondaryLabelColor
                rotation: root.isExpanded ? 90 : 0
                Behavior on rotation { NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.InOutQuad } }
            }
            TapHandler { onTapped: root.expand() }
        }
    }

    FocusRing {
        target: highlight
        active: root.activeFocus
        targetRadius: 6
        offset: -1
    }

    // The main area: everything left of the chevron.
    TapHandler {
        enabled: root.mainAreaPressable
        onTapped: (eventPoint) => {
            if (eventPoint.position.x < root.width - 40)
                root.mainAreaPressed()
        }
    }
}
