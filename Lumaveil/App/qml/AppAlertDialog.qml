// An application-level alert: the message, the informative text and its buttons, "OK" first.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core

Dialog {
    id: dialog
    objectName: "appAlert"

    property string message
    property string informativeText
    property var buttons: ["OK"]
    property bool isWarning: true

    modal: true
    anchors.centerIn: parent
    width: 420
    closePolicy: Popup.CloseOnEscape

    function present(message, informativeText, buttons, isWarning) {
        dialog.message = message
        dialog.informativeText = informativeText
        dialog.buttons = buttons
        dialog.isWarning = isWarning
        dialog.open()
    }

    contentItem: ColumnLayout {
        spacing: 10
        Label {
            objectName: "alertMessage"
            Layout.fillWidth: true
            text: (dialog.isWarning ? "\u26A0\uFE0E  " : "") + dialog.message
            textFormat: Text.PlainText
            font: Theme.headlineFont
            wrapMode: Text.WordWrap
        }
        Label {
            objectName: "alertInformativeText"
            Layout.fillWidth: true
            text: dialog.informativeText
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Theme.bodyFont
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Repeater {
                model: dialog.buttons
                Button {
                    required property string modelData
                    required property int index
                    objectName: "alertButton" + index
                    text: modelData
                    highlighted: index === 0
                    onClicked: dialog.close()
                }
            }
        }
    }
}
