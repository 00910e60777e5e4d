// The common bar button: a bar item whose content is at least 28 points high.
import QtQuick
import Lumaveil.App

HUDBarItem {
    implicitHeight: HUDBarStyle.buttonMinimumHeight
    highlighted: false
}
