// The text and button of one hero page: the eyebrow, the title and the Download button, at the bottom.
import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.App

Item {
    id: root
    objectName: "discoverHeroContent_" + (item ? item.id : "")

    required property var item
    property string eyebrowTitle
    property real horizontalContentPadding: 30
    property real bottomContentPadding: 30

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: root.horizontalContentPadding
        anchors.rightMargin: root.horizontalContentPadding
        anchors.bottomMargin: root.bottomContentPadding
        spacing: 24

        ColumnLayout {
            Layout.alignment: Qt.AlignBottom | Qt.AlignLeft
            Layout.maximumWidth: 760
            Layout.fillWidth: true
            spacing: 7

            Text {
                objectName: "discoverHeroEyebrow"
                visible: root.eyebrowTitle.length > 0
                Layout.fillWidth: true
                text: root.eyebrowTitle
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Qt.rgba(1, 1, 1, 0.82)
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.24)
            }
            Text {
                objectName: "discoverHeroTitle"
                Layout.fillWidth: true
                text: root.item ? root.item.title : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 40
                font.weight: Font.Bold
                color: "white"
                style: Text.Raised
                styleColor: Qt.rgba(0, 0, 0, 0.28)
            }
        }

        Item {
            Layout.minimumWidth: 24
            Layout.fillWidth: true
        }

        // The detail page's download button, in its detail style.
        DownloadLumaveilButton {
            visible: root.item !== null
            Layout.alignment: Qt.AlignBottom | Qt.AlignRight
            style: "detail"
            lumaveilId: root.item ? root.item.lumaveilId : ""
            catalogVersion: root.item ? root.item.version : 0
        }
    }
}
