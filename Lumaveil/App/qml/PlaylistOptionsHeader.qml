// A section title inside the playlist options, shown as written.
import QtQuick
import Tovrani.Core

Text {
    leftPadding: 15
    topPadding: 8
    bottomPadding: 4
    textFormat: Text.PlainText
    font.pixelSize: 12
    font.weight: Font.DemiBold
    color: Theme.secondaryLabelColor
}
