import QtQuick
import Tovrani.Core
import Tovrani.Product

// One request inside an opened topic: vote column, title and description.
Item {
    id: root
    objectName: "feedbackItemRow"

    required property var item
    signal vote()

    implicitHeight: Math.max(voteButton.implicitHeight, texts.implicitHeight) + 24

    FeedbackCardSurface {
        anchors.fill: parent
        cornerRadius: 14
    }
    FeedbackVoteButton {
        id: voteButton
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        large: false
        count: root.item.votes
        voted: root.item.voted
        canVote: root.item.canVote
        onClicked: root.vote()
    }
    Column {
        id: texts
        anchors.left: voteButton.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            visible: root.item.title !== ""
            width: parent.width
            text: root.item.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.labelColor
        }
        Text {
            visible: root.item.description !== ""
            width: parent.width
            text: root.item.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: root.item.title !== "" ? 12 : 13
            color: Theme.secondaryLabelColor
        }
    }
}
