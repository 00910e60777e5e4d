import QtQuick
import QtQuick.Controls
import Tovrani.Core

// A menu's separator in the Theme's colours.
MenuSeparator {
    contentItem: Rectangle {
        implicitWidth: 188
        implicitHeight: 1
        color: Theme.separatorColor
    }
}
