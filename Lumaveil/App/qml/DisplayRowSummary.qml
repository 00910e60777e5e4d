// A display row's one-line summary of its queue's settings ("repeat" 5 minutes · "shuffle" Shuffled).
import QtQuick
import QtQuick.Layouts
import Tovrani.Core

RowLayout {
    id: root

    property var parts: []
    property color color: Theme.secondaryLabelColor

    spacing: 3
    visible: parts.length > 0

    Repeater {
        model: root.parts
        delegate: Item {
            required property var modelData
            implicitWidth: modelData.kind === "symbol" ? symbol.implicitWidth : label.implicitWidth
            implicitHeight: label.implicitHeight
            Icon {
                id: symbol
                anchors.verticalCenter: parent.verticalCenter
                visible: parent.modelData.kind === "symbol"
                name: parent.modelData.kind === "symbol" ? parent.modelData.value : ""
                size: 9
                color: root.color
            }
            Text {
                id: label
                objectName: "summaryText"
                visible: parent.modelData.kind === "text"
                text: parent.modelData.kind === "text" ? parent.modelData.value : " "
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: root.color
            }
        }
    }
}
