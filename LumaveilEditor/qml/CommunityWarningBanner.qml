import QtQuick
import QtQuick.Layouts
import Tovrani.Core

// A red warning line spanning the available width.
Rectangle {
    id: banner
    property string message
    objectName: "communityWarningBanner"
    implicitHeight: row.implicitHeight + 8
    implicitWidth: row.implicitWidth + 16
    Layout.fillWidth: true
    radius: 4
    color: Qt.rgba(Theme.redColor.r, Theme.redColor.g, Theme.redColor.b, 0.1)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        spacing: 6
        SymbolImage {
            Layout.alignment: Qt.AlignTop
            name: "exclamationmark.triangle.fill"
            color: Theme.redColor
            size: 11
        }
        Text {
            objectName: "communityWarningText"
            Layout.fillWidth: true
            text: banner.message
            color: Theme.redColor
            font: Theme.captionFont
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
        }
    }
}
