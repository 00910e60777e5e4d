// A modal card: dims everything behind it and shows its content on a rounded, translucent card in the
// middle, optionally with a close button at the card's top-leading corner. The state lives in `model`
// (tovrani::OverlayViewModel); the presenter removes the overlay when the model asks for dismissal,
// animating that removal over 0.3 s (ease in-out) if it wants it animated.
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: overlay

    required property QtObject model
    default property alias content: contentSlot.data

    readonly property int cardPadding: 32
    readonly property int cornerRadius: 20
    readonly property int closeRowEdge: 20
    readonly property int closeRowBottom: 8

    // The card's thick translucent material and the close button's colours. This file sits below the look
    // kit, so presenters hand in the Theme's; the defaults follow the palette.
    property color cardColor: Qt.rgba(palette.window.r, palette.window.g, palette.window.b, 0.92)
    property color cardBorderColor: Qt.rgba(1, 1, 1, 0.2)
    property color closeButtonColor: palette.windowText
    property color closeGlyphColor: palette.window
    // The ring drawn around the close button while it holds the keyboard's focus, made with the button as
    // its parent; presenters hand in the look kit's.
    property Component closeFocusRing: null

    Component.onCompleted: if (visible) model.appear()
    Component.onDestruction: model.disappear()
    onVisibleChanged: visible ? model.appear() : model.disappear()

    // Takes every click, wheel and hover over the whole area: nothing behind the overlay is reachable
    // and a click beside the card does nothing.
    Rectangle {
        id: dimming
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Item {
        id: cardFrame
        objectName: "cardFrame"
        anchors.centerIn: parent
        width: card.width + 2 * overlay.cardPadding
        height: card.height + 2 * overlay.cardPadding
        scale: overlay.model.isVisible ? 1.0 : 0.8
        opacity: overlay.model.isVisible ? 1.0 : 0.0

        // Stands in for a spring of 0.5 s response and 0.8 damping: a 0.5 s ease with a slight overshoot.
        Behavior on scale {
            NumberAnimation { duration: 500; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
        }
        Behavior on opacity {
            NumberAnimation { duration: 500; easing.type: Easing.OutCubic }
        }

        DropShadow {
            anchors.fill: card
            source: card
            radius: 20
            samples: 41
            verticalOffset: 10
            color: Qt.rgba(0, 0, 0, 0.15)
        }

        Rectangle {
            id: card
            objectName: "card"
            x: overlay.cardPadding
            y: overlay.cardPadding
            readonly property real rowHeight: closeRow.visible ? closeRow.implicitHeight : 0
            width: Math.max(closeRow.visible ? closeRow.implicitWidth : 0, contentSlot.width)
            height: rowHeight + contentSlot.height
            radius: overlay.cornerRadius
            color: overlay.cardColor
            border.width: 1
            border.color: overlay.cardBorderColor
            clip: true

            Item {
                id: closeRow
                visible: overlay.model.showCloseButton
                width: card.width
                height: card.rowHeight
                implicitWidth: overlay.closeRowEdge + closeButton.width + 16 + overlay.closeRowEdge
                implicitHeight: overlay.closeRowEdge + closeButton.height + overlay.closeRowBottom

                Rectangle {
                    id: closeButton
                    objectName: "closeButton"
                    x: overlay.closeRowEdge
                    y: overlay.closeRowEdge
                    width: 22
                    height: 22
                    radius: width / 2
                    color: overlay.closeButtonColor
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Close")
                    // Tab reaches it (the pointer presses it without taking the focus); Space, Return and
                    // Enter press it.
                    activeFocusOnTab: true
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            event.accepted = true
                            if (!event.isAutoRepeat)
                                overlay.model.pressClose()
                        }
                    }
                    Component.onCompleted: if (overlay.closeFocusRing) overlay.closeFocusRing.createObject(closeButton)

                    Text {
                        anchors.centerIn: parent
                        text: "\u2715"
                        font.pixelSize: 12
                        font.bold: true
                        color: overlay.closeGlyphColor
                    }

                    MouseArea {
                        anchors.fill: parent
                        onClicked: overlay.model.pressClose()
                    }
                }
            }

            // The content at its own size, never squeezed by the space on offer.
            Item {
                id: contentSlot
                objectName: "contentSlot"
                x: (card.width - width) / 2
                y: card.rowHeight
                width: childrenRect.width
                height: childrenRect.height
            }
        }
    }
}
