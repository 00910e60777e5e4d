import QtQuick
import QtQuick.Controls
import Tovrani.Core

// One sheet: a modal popup centred in the window, showing the page the sheet controller made.
Popup {
    id: sheet
    objectName: "sheetPopup"

    required property Item page
    required property real pageWidth
    required property real pageHeight

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    padding: 0
    contentItem: page
    contentWidth: pageWidth
    contentHeight: pageHeight

    background: Rectangle {
        color: Theme.windowBackgroundColor
        radius: Theme.cornerRadiusLarge
        border.width: Theme.borderWidth
        border.color: Theme.separatorColor
    }

}
