import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core

// One row of the category list, drawn in the Theme's colours: the controls palette reaches a menu's
// rows only in part after a change of scheme, which left light rows in a dark form.
MenuItem {
    id: row

    // What the row shows; `text` stays the control's (with "&" doubled, so that none marks a shortcut).
    property string title
    property string symbol

    text: title.replace(/&/g, "&&")
    Accessible.name: title
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5

    contentItem: RowLayout {
        spacing: 6
        SymbolImage {
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            visible: row.symbol.length > 0
            name: row.symbol
            color: Theme.labelColor
            size: 16
        }
        Text {
            objectName: "communityCategoryRowTitle"
            Layout.fillWidth: true
            text: row.title
            textFormat: Text.PlainText
            font: row.font
            color: Theme.labelColor
            elide: Text.ElideRight
        }
    }

    // The row under the pointer or the keyboard: a neutral tint that keeps the title's contrast.
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 28
        radius: 4
        color: row.highlighted || row.down ? Theme.quaternaryLabelColor : "transparent"
    }
}
