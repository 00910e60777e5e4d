import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Tovrani.Core

// The modal status card over a dimmed window: symbol, optional progress with its percentage, message.
// The card keeps what it showed last while it leaves.
Item {
    id: root

    property var viewModel: null
    // What lies under the overlay, for the card's material (a blur of it under a thin tint); without
    // one the card is a plain tint.
    property Item backdrop: null
    readonly property bool shown: viewModel !== null && viewModel.isShown
    readonly property var styleColors: ["#34c759", "#ff3b30", "#ff9500", "#007aff"]

    // The content on the card: the model's while it shows something, the last of it while the card leaves.
    property string shownSymbol: ""
    property string shownMessage: ""
    property bool shownHasProgress: false
    property real shownProgress: 0
    property int shownPercent: 0
    property int shownStyle: 3
    function capture() {
        if (!root.shown)
            return
        shownSymbol = viewModel.symbol
        shownMessage = viewModel.message
        shownHasProgress = viewModel.hasProgress
        shownProgress = viewModel.progress
        shownPercent = viewModel.percent
        shownStyle = viewModel.style
    }
    Connections {
        target: root.viewModel
        function onContentChanged() { root.capture() }
    }
    onViewModelChanged: capture()
    Component.onCompleted: capture()

    anchors.fill: parent
    // Shown from the moment the model shows something, so the keys are the overlay's from then on.
    visible: root.shown || scrim.opacity > 0

    // Modal for the keyboard too: while the card shows, no key reaches the page beneath and Tab goes
    // nowhere (the card has no control); once it goes, the focus is back where it was.
    ModalFocusScope {
        objectName: "statusOverlayKeys"
        anchors.fill: parent
        active: root.shown
        returnsFocus: true
    }

    Rectangle {
        id: scrim
        anchors.fill: parent
        color: "black"
        opacity: root.shown ? 0.5 : 0
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
        // Modal: while the card shows, the scrim takes every press, hover and wheel from what lies under it.
        MouseArea {
            objectName: "statusOverlayScrim"
            anchors.fill: parent
            enabled: root.shown
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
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

        Item {
            id: card
            objectName: "statusCard"
            readonly property real radius: 16
            readonly property bool hasMaterial: root.backdrop !== null
            width: content.implicitWidth + 64
            height: content.implicitHeight + 64

            // The material: what lies behind the card (as dimmed by the scrim), blurred, in the card's shape.
            ShaderEffectSource {
                id: behind
                visible: false
                width: card.width
                height: card.height
                live: card.hasMaterial && root.visible
                sourceItem: root.backdrop
                sourceRect: {
                    if (!card.hasMaterial)
                        return Qt.rect(0, 0, 0, 0)
                    const at = root.mapToItem(root.backdrop, (root.width - card.width) / 2, (root.height - card.height) / 2)
                    return Qt.rect(at.x, at.y, card.width, card.height)
                }
            }
            // A true Gaussian: the cheaper blurs leave fine lines (text, stripes) showing through.
            GaussianBlur {
                id: blurred
                visible: false
                anchors.fill: parent
                source: behind
                radius: 32
                samples: 65
                deviation: 14
                transparentBorder: false
            }
            Rectangle {
                id: shape
                visible: false
                anchors.fill: parent
                radius: card.radius
            }
            // Where the backdrop is clear the window's own background lies under it.
            Rectangle {
                visible: card.hasMaterial
                anchors.fill: parent
                radius: card.radius
                color: Theme.windowBackgroundColor
            }
            OpacityMask {
                objectName: "statusCardMaterial"
                visible: card.hasMaterial
                anchors.fill: parent
                source: blurred
                maskSource: shape
            }
            Rectangle {
                objectName: "statusCardTint"
                anchors.fill: parent
                radius: card.radius
                // Over the blur: the scrim's dimming (0.5) and a thin dark tint (0.4) that keeps white text legible.
                color: card.hasMaterial ? Qt.rgba(0.04, 0.04, 0.05, 0.7) : Qt.rgba(0.12, 0.12, 0.14, 0.72)
            }

            Column {
                id: content
                anchors.centerIn: parent
                spacing: 16

                Icon {
                    objectName: "statusSymbol"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.shownSymbol.length > 0
                    name: root.shownSymbol
                    size: 48
                    color: root.styleColors[root.shownStyle]
                }
                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.shownHasProgress
                    spacing: 8
                    ProgressBar {
                        objectName: "statusProgress"
                        width: 200
                        from: 0; to: 1
                        value: root.shownProgress
                    }
                    Text {
                        objectName: "statusPercent"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.shownPercent + "%"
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
                    text: root.shownMessage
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
