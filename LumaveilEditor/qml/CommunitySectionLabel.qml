import QtQuick
import Tovrani.Core

// The label line of one community details section.
Text {
    font: Theme.captionFont
    color: Theme.secondaryLabelColor
    textFormat: Text.PlainText
}
