import QtQuick
import Tovrani.Core
import Tovrani.Product

// One topic as a card: vote column, title with badges, summary and request count. Lifts under the
// pointer and reports hover and taps to its owner.
Item {
    id: root
    objectName: "feedbackTopicRow"

    required property var topic
    signal selected()
    signal hoverChanged(bool hovered)
    signal vote()

    implicitHeight: content.implicitHeight + 28
    scale: hover.hovered ? 1.01 : 1
    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

    FeedbackCardSurface {
        anchors.fill: parent
        cornerRadius: 16
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Qt.alpha(Theme.labelColor, hover.hovered ? 0.04 : 0)
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    HoverHandler {
        id: hover
        onHoveredChanged: root.hoverChanged(hovered ? true : voteButton.hovered)
    }
    TapHandler {
        onTapped: root.selected()
    }
    // Tab reaches the card (then its vote); Space, Return and Enter open it.
    activeFocusOnTab: true
    Keys.onSpacePressed: event => {
        if (!event.isAutoRepeat)
            root.selected()
    }
    Keys.onReturnPressed: root.selected()
    Keys.onEnterPressed: root.selected()
    FocusRing { targetRadius: 16 }
    Accessible.role: Accessible.Button
    Accessible.name: root.topic.title
    Row {
        id: content
        x: 14
        y: 14
        width: root.width - 28
        spacing: 12

        FeedbackVoteButton {
            id: voteButton
            anchors.verticalCenter: parent.verticalCenter
            count: root.topic.voteCount
            voted: root.topic.voted
            canVote: root.topic.canVote
            pending: root.topic.isPending
            onClicked: root.vote()
        }
        Column {
            width: content.width - voteButton.width - content.spacing
            spacing: 4
            Item {
                width: parent.width
                height: Math.max(titleText.implicitHeight, badges.implicitHeight)
                Text {
                    id: titleText
                    objectName: "feedbackTopicTitle"
                    width: parent.width - badges.width - 8
                    text: root.topic.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.labelColor
                }
                Row {
                    id: badges
                    anchors.right: parent.right
                    spacing: 6
                    FeedbackBadge {
                        visible: root.topic.category !== ""
                        value: root.topic.category
                        label: root.topic.categoryTitle
                    }
                    FeedbackBadge {
                        value: root.topic.status
                        label: root.topic.statusTitle
                    }
                }
            }
            Text {
                visible: root.topic.summary !== ""
                width: parent.width
                text: root.topic.summary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
                color: Theme.secondaryLabelColor
            }
            Text {
                objectName: "feedbackTopicRequestCount"
                text: root.topic.requestCountText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.tertiaryLabelColor
            }
        }
    }
}
