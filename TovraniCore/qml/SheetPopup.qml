import QtQuick
import QtQuick.Controls
import Tovrani.Core

// One sheet: a modal sheet over the window, showing the page the sheet controller made.
ModalSheet {
    id: sheet
    objectName: "sheetPopup"

    required property Item page
    required property real pageWidth
    required property real pageHeight

    closePolicy: Popup.CloseOnEscape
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
