import QtQuick
import QtQuick.Layouts
import Tovrani.Core

// A hint under a community details field (caption-2 size, tertiary colour).
Text {
    Layout.fillWidth: true
    font.family: Theme.captionFont.family
    font.pointSize: 9
    color: Theme.tertiaryLabelColor
    wrapMode: Text.WordWrap
    textFormat: Text.PlainText
}
