import QtQuick
import QtQuick.Layouts
import Tovrani.Core

// A column header of the asset pane: a blue symbol and a semibold title.
RowLayout {
    id: header
    property string symbol
    property string title
    Layout.fillWidth: true

    SymbolImage { name: header.symbol; size: 13; color: "#0a84ff" }
    Text {
        text: header.title
        font.pointSize: 13
        font.weight: Font.DemiBold
        color: Theme.labelColor
    }
    Item { Layout.fillWidth: true }
}
