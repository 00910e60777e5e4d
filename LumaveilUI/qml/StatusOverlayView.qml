import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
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

    // The card with its shadow (black at 0.33, 20-point blur, no offset). It grows in from 0.8 while it
    // fades in, and shrinks to 0.9 while it fades out.
    Item {
        id: cardLayer
        objectName: "statusCardLayer"
        anchors.centerIn: parent
        width: card.width
        height: card.height
        opacity: 0
        scale: 0.9
        states: State {
            name: "shown"
            when: root.shown
            PropertyChanges { target: cardLayer; opacity: 1; scale: 1 }
        }
        transitions: [
            Transition {
                to: "shown"
                NumberAnimation { target: cardLayer; property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.InOutQuad }
                NumberAnimation { target: cardLayer; property: "scale"; from: 0.8; to: 1; duration: 300; easing.type: Easing.InOutQuad }
            },
            Transition {
                from: "shown"
                NumberAnimation { target: cardLayer; properties: "opacity,scale"; duration: 300; easing.type: Easing.InOutQuad }
            }
        ]

        RectangularGlow {
            objectName: "statusCardShadow"
            anchors.fill: card
            glowRadius: 20
            spread: 0
            cornerRadius: card.radius + glowRadius
            color: Qt.rgba(0, 0, 0, 0.33)
        }

        Rectangle {
            id: card
            objectName: "statusCard"
            width: content.implicitWidth + 64
            height: content.implicitHeight + 64
            radius: 16
            color: Qt.rgba(0.12, 0.12, 0.14, 0.72)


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
}
