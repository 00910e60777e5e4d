// The dim behind a modal sheet of the main window (the style's own shade). The modal sheet takes every
// press, hover and wheel over it, so the cards under the dim neither lift nor open.
import QtQuick
import QtQuick.Controls.Fusion

Rectangle {
    objectName: "modalSheetDim"
    color: Fusion.topShadow
}
