import QtQuick
import QtQuick.Controls
import Tovrani.Core

// The modal status card over a dimmed window: symbol, optional progress with its percentage, message.
Item {
    id: root

    property var viewModel: null
    readonly property bool shown: viewModel !== null && viewModel.isShown
    readonly property var styleColors: ["#34c759", "#ff3b30", "#ff9500", "#007aff"]

    anchors.fill: parent
    visible: scrim.opacity > 0

    Rectangle {
        id: scrim
        anchors.fill: parent
        color: "black"
        opacity: root.shown ? 0.5 : 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
        MouseArea { anchors.fill: parent; enabled: root.shown; hoverEnabled: true }
    }

    Rectangle {
        id: card
        objectName: "statusCard"
        anchors.centerIn: parent
        width: content.implicitWidth + 64
        height: content.implicitHeight + 64
        radius: 16
        color: Qt.rgba(0.12, 0.12, 0.14, 0.72)
        opacity: root.shown ? 1 : 0
        scale: root.shown ? 1 : 0.9
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
        Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }


        Column {
            id: content
            anchors.centerIn: parent
            spacing: 16

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.viewModel !== null && root.viewModel.symbol.length > 0
                name: root.viewModel ? root.viewModel.symbol : ""
                size: 48
                color: root.styleColors[root.viewModel ? root.viewModel.style : 3]
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.viewModel !== null && root.viewModel.hasProgress
                spacing: 8
                ProgressBar {
                    objectName: "statusProgress"
                    width: 200
                    from: 0; to: 1
                    value: root.viewModel ? root.viewModel.progress : 0
                }
                Text {
                    objectName: "statusPercent"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: (root.viewModel ? root.viewModel.percent : 0) + "%"
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
            }
            Text {
                objectName: "statusMessage"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: text.length > 0
                width: Math.min(implicitWidth, 240)
                text: root.viewModel ? root.viewModel.message : ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 4
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 15
                font.weight: Font.Medium
                color: "white"
            }
        }
    }
}
