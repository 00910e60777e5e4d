// One display's row in per-display mode: pressing it enables or disables the display (never the last
// enabled one); the chevron opens its playlist options.
import QtQuick
import Tovrani.Core

DisplayRowBase {
    id: root

    required property var row

    title: row.title
    badgeSymbol: row.badgeSymbol
    badgeSymbolSize: 13
    badgeColor: row.isDisabled ? Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.15)
                               : Theme.accentColor
    badgeSymbolColor: row.isDisabled ? Theme.secondaryLabelColor : "white"
    summary: row.summary
    summaryColor: row.isPlaylistActive ? Theme.accentColor : Theme.secondaryLabelColor
    isExpanded: row.isExpanded
    mainAreaPressable: true

    signal toggle()

    onMainAreaPressed: if (!row.isLastEnabled) toggle()
}
