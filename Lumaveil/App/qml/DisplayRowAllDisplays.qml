// The single row of mirrored mode, standing for every display: it has nothing to enable or disable,
// so a press anywhere on it (or Enter or Space) opens or closes the options under it, as its chevron does.
import QtQuick
import Tovrani.Core

DisplayRowBase {
    id: root

    required property var row

    title: qsTr("All Displays")
    badgeSymbol: "display.2"
    badgeSymbolSize: 12
    summary: row.summary || []
    summaryColor: Theme.accentColor
    isExpanded: row.isExpanded || false
    mainAreaPressable: true

    onMainAreaPressed: root.expand()
}
