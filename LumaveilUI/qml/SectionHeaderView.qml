import QtQuick
import QtQuick.Layouts
import Tovrani.Core

// A 36-point section heading with an optional trailing action (title, optional symbol).
Item {
    id: root

    property string title
    property string actionTitle
    property string actionSymbol
    signal actionPressed()

    implicitHeight: 36
    height: 36

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Text {
            Layout.alignment: Qt.AlignBottom
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.bold: true
            color: Theme.labelColor
        }
        Item { Layout.fillWidth: true }
        MouseArea {
            objectName: "sectionHeaderAction"
            visible: root.actionTitle.length > 0
            Layout.alignment: Qt.AlignBottom
            implicitWidth: actionRow.implicitWidth
            implicitHeight: actionRow.implicitHeight
            cursorShape: Qt.PointingHandCursor
            onClicked: root.actionPressed()
            Row {
                id: actionRow
                spacing: 8
                Text {
                    text: root.actionTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: Theme.secondaryLabelColor
                }
                Icon {
                    visible: root.actionSymbol.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.actionSymbol
                    size: 14
                    color: Theme.secondaryLabelColor
                }
            }
        }
    }
}
