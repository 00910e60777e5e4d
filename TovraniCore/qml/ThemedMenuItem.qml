import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Tovrani.Core

// A menu's row drawn in the Theme's colours, in any scheme and across a change of it while the menu is
// open. `text` is the control's (an "&" marks a shortcut; dynamic texts double theirs). The highlight is
// a neutral tint, so the title keeps its contrast on any accent.
MenuItem {
    id: row

    // The keys shown on the trailing side, as desktop menus do.
    property string shortcutText
    // A symbol's name (IconRegistry) shown before the title.
    property string symbol
    // An entry that deletes or removes: its title is red.
    property bool destructive: false

    readonly property color inkColor: !row.enabled ? Theme.disabledControlTextColor
                                                    : row.destructive ? destructiveColor : Theme.labelColor
    // The Theme's red, darkened on light and lightened on dark rows to stand out from the highlight as well.
    readonly property color destructiveColor: Theme.isDark ? Qt.lighter(Theme.redColor, 1.3) : Qt.darker(Theme.redColor, 1.4)
    readonly property color shortcutColor: !row.enabled ? Theme.disabledControlTextColor
                                                         : Qt.rgba(Theme.textColor.r, Theme.textColor.g, Theme.textColor.b, 0.62)

    // The title as read out: "&&" is an "&", a single "&" only marks the shortcut.
    Accessible.name: row.text.replace(/&(.)/g, "$1")
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    spacing: 6
    icon.width: 16
    icon.height: 16
    icon.source: row.symbol.length > 0 ? IconRegistry.url(row.symbol) : ""
    icon.color: row.inkColor

    contentItem: RowLayout {
        readonly property real arrowPadding: row.subMenu && row.arrow ? row.arrow.width + row.spacing : 0
        readonly property real indicatorPadding: row.checkable && row.indicator ? row.indicator.width + row.spacing : 0
        spacing: 24
        IconLabel {
            Layout.fillWidth: true
            leftPadding: !row.mirrored ? parent.indicatorPadding : parent.arrowPadding
            rightPadding: row.mirrored ? parent.indicatorPadding : (row.shortcutText.length > 0 ? 0 : parent.arrowPadding)
            spacing: row.spacing
            mirrored: row.mirrored
            display: row.display
            alignment: Qt.AlignLeft | Qt.AlignVCenter
            icon: row.icon
            text: row.text
            font: row.font
            color: row.inkColor
        }
        Text {
            objectName: "shortcutLabel"
            visible: row.shortcutText.length > 0
            text: row.shortcutText
            textFormat: Text.PlainText
            font: row.font
            color: row.shortcutColor
            verticalAlignment: Text.AlignVCenter
        }
    }

    indicator: SymbolImage {
        x: row.mirrored ? row.width - width - row.rightPadding : row.leftPadding
        y: row.topPadding + (row.availableHeight - height) / 2
        size: 14
        name: "checkmark"
        color: row.inkColor
        visible: row.checkable
        opacity: row.checked ? 1 : 0
    }

    arrow: SymbolImage {
        x: row.mirrored ? row.leftPadding : row.width - width - row.rightPadding
        y: row.topPadding + (row.availableHeight - height) / 2
        size: 12
        name: row.mirrored ? "chevron.left" : "chevron.right"
        color: row.inkColor
        visible: row.subMenu !== null
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 28
        radius: 4
        color: row.enabled && (row.highlighted || row.down) ? Theme.quaternaryLabelColor : "transparent"
    }
}
