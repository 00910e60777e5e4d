// The single row of mirrored mode, standing for every display; only its chevron reacts.
import QtQuick
import Tovrani.Core

DisplayRowBase {
    required property var row

    title: qsTr("All Displays")
    badgeSymbol: "display.2"
    badgeSymbolSize: 12
    summary: row.summary || []
    summaryColor: Theme.accentColor
    isExpanded: row.isExpanded || false
}
