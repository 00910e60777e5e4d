import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Tovrani.Core
import Tovrani.Product

// The feedback page: a gradient title over an aurora glow, the status filter, the community-chat link and
// "Submit", the topic cards, and an overlay card with the create form or one topic's detail.
Item {
    id: root
    objectName: "feedbackView"

    // The accent palette of the title gradient and the aurora (four colours in dark, two in light).
    property var colors: Theme.isDark ? [Theme.controlAccentColor, Theme.accentColorLighter, Theme.accentColorDarker, Theme.statusAccentColor]
                                      : [Theme.controlAccentColor, Theme.accentColorLighter]
    property real bottomInset: 54
    // The room kept under the last topic: the inset, and at least what the window's own bars cover at
    // the bottom, with room for a focus ring.
    readonly property real bottomRoom: Math.max(bottomInset, SafeArea.bottom + 8)
    // The height at the top that the window's title bar covers: the toolbar and the page start below it.
    property real topInset: SafeArea.top
    property alias board: board
    // The scrolling parts, for the host to keep the keyboard's focus in view: the page, and the shown
    // card's scroll area (none while no card shows).
    readonly property Item pageView: page
    readonly property Item cardScrollView: loader.item ? loader.item.scrollView : null

    FeedbackBoardModel {
        id: board
    }
    Component.onCompleted: if (visible) board.appear()
    onVisibleChanged: visible ? board.appear() : board.disappear()
    Component.onDestruction: board.disappear()

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackgroundColor
    }
    // The aurora behind the top 650 points; it stays while the content scrolls.
    Item {
        id: aurora
        width: parent.width
        height: 650
        visible: false
        AuroraView {
            anchors.fill: parent
            spots: root.colors
            speed: 0.1
            opacity: 0.35
        }
        VisualEffectView {
            anchors.fill: parent
            material: VisualEffectView.Material.HudWindow
            activeState: VisualEffectView.ActiveState.Active
            opacity: 0.6
        }
    }
    Rectangle {
        id: auroraMask
        width: aurora.width
        height: aurora.height
        visible: false
        gradient: Gradient {
            GradientStop { position: 0; color: "black" }
            GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.15) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    OpacityMask {
        objectName: "feedbackAurora"
        width: aurora.width
        height: aurora.height
        source: aurora
        maskSource: auroraMask
    }

    Row {
        id: toolbar
        objectName: "feedbackToolbar"
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: root.topInset + 12
        spacing: 8
        z: 2
        SegmentedControl {
            objectName: "feedbackFilter"
            anchors.verticalCenter: parent.verticalCenter
            model: board.filterLabels
            currentIndex: board.selectedFilter
            segmentNamePrefix: "feedbackFilter_"
            onActivated: index => board.selectedFilter = index
        }
        Button {
            objectName: "feedbackChatButton"
            text: qsTr("Discord")
            icon.source: IconRegistry.url("bubble.left.and.bubble.right")
            // Shown only with a community-chat link to open.
            visible: board.canOpenChat
            onClicked: board.openChat()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            FocusRing { targetRadius: 4 }
        }
        // A disabled button takes no hover: the tip that explains it hangs on the slot around it.
        Item {
            objectName: "feedbackSubmitSlot"
            implicitWidth: submitButton.implicitWidth
            implicitHeight: submitButton.implicitHeight
            Button {
                id: submitButton
                objectName: "feedbackSubmitButton"
                anchors.fill: parent
                text: qsTr("Submit")
                icon.source: IconRegistry.url("plus")
                enabled: board.isAvailable
                // The window's palette draws a disabled button as an enabled one: it dims itself.
                opacity: enabled ? 1 : 0.45
                Accessible.description: enabled ? "" : board.unavailableTitle
                onClicked: board.openCreate()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusRing { targetRadius: 4 }
            }
            HoverHandler {
                id: submitHover
                enabled: !board.isAvailable
            }
            ToolTip.visible: submitHover.hovered
            ToolTip.delay: 500
            ToolTip.text: board.unavailableTitle
        }
    }

    Flickable {
        id: page
        // Under the overlay nothing of the page acts.
        enabled: board.overlayMode === "none"
        anchors.fill: parent
        anchors.topMargin: toolbar.y + toolbar.height
        contentWidth: width
        contentHeight: column.height + 40 + root.bottomRoom
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 20
            y: 40
            width: page.width - 40
            spacing: 18

            Item {
                width: parent.width
                height: titleText.implicitHeight
                Text {
                    id: titleText
                    width: parent.width
                    text: board.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 36
                    font.bold: true
                    font.letterSpacing: -0.5
                    color: Theme.labelColor
                    visible: false
                }
                LinearGradient {
                    id: titleGradient
                    anchors.fill: titleText
                    visible: false
                    start: Qt.point(width / 2, height / 2)
                    end: Qt.point(width, height)
                    gradient: Gradient {
                        GradientStop { position: 0; color: Theme.labelColor }
                        GradientStop { position: 0.5; color: root.colors.length > 0 ? root.colors[0] : Theme.labelColor }
                        GradientStop { position: 1; color: root.colors.length > 1 ? root.colors[1] : Theme.labelColor }
                    }
                }
                OpacityMask {
                    objectName: "feedbackTitle"
                    anchors.fill: titleText
                    source: titleGradient
                    maskSource: titleText
                }
            }
            Repeater {
                model: board.description
                Text {
                    required property string modelData
                    objectName: "feedbackDescription"
                    width: column.width
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 17
                    color: Theme.labelColor
                }
            }
            Column {
                objectName: "feedbackUnavailable"
                visible: board.listState === "unavailable"
                width: Math.min(parent.width, 460)
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 40
                spacing: 8
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "wifi.slash"
                    size: 32
                    color: Theme.secondaryLabelColor
                }
                Text {
                    objectName: "feedbackUnavailableTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: board.unavailableTitle
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.secondaryLabelColor
                }
                Text {
                    objectName: "feedbackUnavailableMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: board.unavailableMessage
                    font.pixelSize: 12
                    color: Theme.secondaryLabelColor
                }
            }
            BusyIndicator {
                objectName: "feedbackLoading"
                visible: board.listState === "loading"
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 40
            }
            Column {
                objectName: "feedbackEmpty"
                visible: board.listState === "empty" || board.listState === "failed"
                width: Math.min(parent.width, 460)
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 40
                spacing: 8
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: board.listState === "failed" ? "wifi.slash" : "tray"
                    size: 32
                    color: Theme.secondaryLabelColor
                }
                Text {
                    objectName: "feedbackEmptyText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: board.listState === "failed" ? board.failureText : qsTr("No topics found")
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.secondaryLabelColor
                }
            }
            Column {
                objectName: "feedbackTopics"
                visible: board.listState === "list"
                width: parent.width
                topPadding: 8
                spacing: 8
                Repeater {
                    id: topicRows
                    function rowOf(topicId) {
                        for (let i = 0; i < count; ++i) {
                            const row = itemAt(i)
                            if (row && row.topic.id === topicId)
                                return row
                        }
                        return null
                    }
                    model: board.topics
                    delegate: FeedbackTopicRow {
                        required property var modelData
                        width: column.width
                        topic: modelData
                        z: board.hoveredTopicId === modelData.id ? 1 : 0
                        opacity: board.overlayMode === "detail" && board.detailTopicId === modelData.id ? 0 : 1
                        onSelected: board.openDetail(modelData.id)
                        onHoverChanged: hovered => board.setTopicHovered(modelData.id, hovered)
                        onVote: board.voteTopic(modelData.id)
                    }
                }
            }
        }
    }

    // The overlay: a dimmed page that closes on a tap, and the card, which keeps its taps. Both take the
    // pointer (presses, hover, the wheel) from the page beneath; the keyboard stays inside the card (Tab
    // cycles through its controls, Escape closes it), and goes back where it was when the card closes.
    ModalFocusScope {
        id: overlay
        objectName: "feedbackOverlay"
        anchors.fill: parent
        z: 3
        active: board.overlayMode !== "none"
        visible: opacity > 0
        opacity: active ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        onEscapePressed: board.closeOverlay()
        // What had the keyboard's focus before the card came, and whether it showed its ring then.
        property Item focusBefore: null
        property bool focusBeforeRinged: false
        // The topic whose card (or vote) had it: a vote or a comment while the card shows remakes the
        // topic cards, and the focus goes back to the new card of that topic.
        property string focusTopicId: ""
        onActiveChanged: {
            if (active) {
                focusBefore = root.Window.activeFocusItem
                focusBeforeRinged = focusBefore !== null && focusBefore.visualFocus === true
                focusTopicId = focusBefore !== null && focusBefore.objectName === "feedbackTopicRow" ? focusBefore.topic.id : ""
            } else {
                // Once the page beneath is enabled again.
                Qt.callLater(overlay.giveFocusBack)
            }
        }
        function giveFocusBack() {
            let back = focusBefore
            const topicId = focusTopicId
            focusBefore = null
            focusTopicId = ""
            if (active)
                return
            if (!back && topicId !== "")
                back = topicRows.rowOf(topicId)
            if (back && back.visible && back.enabled)
                back.forceActiveFocus(focusBeforeRinged ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }

        Rectangle {
            objectName: "feedbackOverlayShade"
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.3)
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                preventStealing: true
                onClicked: mouse => {
                    if (mouse.button === Qt.LeftButton)
                        board.closeOverlay()
                }
                onWheel: wheel => wheel.accepted = true
            }
        }
        Item {
            id: card
            objectName: "feedbackOverlayCard"
            // Centred between the window's title bar and the player bar, clear of both.
            anchors.centerIn: parent
            anchors.verticalCenterOffset: (root.topInset - root.bottomInset) / 2
            width: Math.min(loader.implicitWidth, parent.width - 40)
            height: Math.min(loader.implicitHeight, parent.height - 40 - root.topInset - root.bottomInset)
            DropShadow {
                anchors.fill: surface
                source: surface
                radius: 20
                verticalOffset: 10
                color: Qt.rgba(0, 0, 0, 0.2)
            }
            FeedbackCardSurface {
                id: surface
                anchors.fill: parent
                cornerRadius: 16
            }
            // A tap on the card never reaches the shade, nor hover or the wheel the page.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                hoverEnabled: true
                preventStealing: true
                onWheel: wheel => wheel.accepted = true
            }
            Loader {
                id: loader
                anchors.fill: parent
                sourceComponent: board.overlayMode === "create" ? createForm : board.overlayMode === "detail" ? detailCard : null
            }
        }
    }
    Component {
        id: createForm
        CreateFeedbackView {
            onDismiss: board.closeOverlay()
            onCreated: board.closeOverlay()
        }
    }
    Component {
        id: detailCard
        FeedbackTopicDetailView {
            topicId: board.detailTopicId
            onDismiss: board.closeOverlay()
        }
    }
}
