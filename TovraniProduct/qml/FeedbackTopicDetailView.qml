import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Tovrani.Product

// One topic in full with its requests and the comment composer. The presenter supplies the surface.
Item {
    id: root
    objectName: "feedbackTopicDetail"

    required property string topicId
    signal dismiss()

    readonly property var topic: detail.topic

    implicitWidth: 520
    implicitHeight: 500
    // The part that scrolls; the host keeps the keyboard's focus in view inside it.
    readonly property Item scrollView: itemsList

    FeedbackTopicDetailModel {
        id: detail
        topicId: root.topicId
    }
    Component.onCompleted: detail.load()

    Column {
        id: header
        width: parent.width
        padding: 20
        spacing: 12

        Item {
            width: parent.width - 40
            height: Math.max(titleText.implicitHeight, closeButton.height)
            Text {
                id: titleText
                objectName: "feedbackDetailTitle"
                width: parent.width - badges.width - closeButton.width - 16
                text: root.topic.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.labelColor
            }
            Row {
                id: badges
                anchors.right: closeButton.left
                anchors.rightMargin: 8
                y: 1
                spacing: 6
                FeedbackBadge {
                    value: root.topic.status
                    label: root.topic.statusTitle
                }
                FeedbackBadge {
                    visible: root.topic.category !== ""
                    value: root.topic.category
                    label: root.topic.categoryTitle
                }
            }
            FeedbackIconButton {
                id: closeButton
                objectName: "feedbackDetailClose"
                anchors.right: parent.right
                text: qsTr("Close")
                symbol: "xmark.circle.fill"
                symbolSize: 20
                onClicked: root.dismiss()
            }
        }
        Text {
            visible: root.topic.summary !== ""
            width: parent.width - 40
            text: root.topic.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.secondaryLabelColor
        }
        Row {
            spacing: 16
            AbstractButton {
                id: voteButton
                objectName: "feedbackDetailVote"
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                horizontalPadding: 10
                verticalPadding: 5
                enabled: root.topic.canVote
                opacity: root.topic.canVote ? 1 : 0.6
                focusPolicy: Qt.TabFocus
                text: qsTr("Vote")
                Accessible.name: text
                onClicked: detail.vote()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusRing { targetRadius: 6 }
                background: Rectangle {
                    radius: 6
                    color: Qt.alpha(root.topic.voted ? Theme.controlAccentColor : Theme.secondaryLabelColor, 0.12)
                }
                contentItem: Row {
                    id: voteRow
                    spacing: 4
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrowtriangle.up.fill"
                        size: 12
                        color: root.topic.voted ? Theme.controlAccentColor : Theme.secondaryLabelColor
                    }
                    Text {
                        text: root.topic.voteCount
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: root.topic.voted ? Theme.controlAccentColor : Theme.secondaryLabelColor
                    }
                }
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Icon {
                    name: "text.bubble"
                    size: 13
                    color: Theme.secondaryLabelColor
                }
                Text {
                    objectName: "feedbackDetailRequestCount"
                    text: detail.requestCountText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.secondaryLabelColor
                }
            }
        }
    }
    Rectangle {
        id: topDivider
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: Theme.separatorColor
    }
    Item {
        anchors.top: topDivider.bottom
        anchors.bottom: bottomDivider.top
        width: parent.width
        Column {
            objectName: "feedbackDetailEmpty"
            visible: detail.items.length === 0
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "tray"
                size: 28
                color: Theme.secondaryLabelColor
            }
            Text {
                text: qsTr("No requests yet")
                font.pixelSize: 12
                color: Theme.secondaryLabelColor
            }
        }
        ListView {
            id: itemsList
            objectName: "feedbackDetailItems"
            visible: detail.items.length > 0
            anchors.fill: parent
            anchors.margins: 16
            clip: true
            spacing: 8
            model: detail.items
            delegate: FeedbackItemRow {
                required property var modelData
                width: ListView.view.width
                item: modelData
                onVote: detail.voteItem(modelData.id)
            }
            ScrollBar.vertical: ScrollBar {}
        }
    }
    Rectangle {
        id: bottomDivider
        anchors.bottom: errorLine.top
        width: parent.width
        height: 1
        color: Theme.separatorColor
    }
    Text {
        id: errorLine
        objectName: "feedbackDetailError"
        anchors.bottom: composer.top
        x: 16
        width: parent.width - 32
        height: detail.errorMessage !== "" ? implicitHeight + 8 : 0
        topPadding: detail.errorMessage !== "" ? 8 : 0
        visible: detail.errorMessage !== ""
        text: detail.errorMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.redColor
    }
    Item {
        id: composer
        anchors.bottom: parent.bottom
        width: parent.width
        height: Math.min(field.implicitHeight, 6 * 18) + 24 + (requirement.visible ? requirement.height : 0)
        TextArea {
            id: field
            objectName: "feedbackCommentField"
            x: 16
            y: 12
            width: parent.width - 32 - sendButton.width - 8
            height: Math.min(implicitHeight, 6 * 18)
            placeholderText: qsTr("Share your thoughts...")
            wrapMode: TextEdit.Wrap
            text: detail.commentText
            onTextChanged: if (text !== detail.commentText) detail.commentText = text
            color: Theme.labelColor
            background: null
            Accessible.description: detail.commentRequirementText
            FocusRing { targetRadius: 6; offset: 3 }
        }
        // Why Send is not yet available (a disabled button takes no Tab, so it is said here).
        Text {
            id: requirement
            objectName: "feedbackCommentRequirement"
            anchors.top: field.bottom
            x: field.x + field.leftPadding
            width: field.width - field.leftPadding
            visible: text !== ""
            // Clear of the field's focus ring.
            topPadding: 6
            bottomPadding: 10
            text: detail.commentRequirementText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Theme.secondaryLabelColor
        }
        FeedbackIconButton {
            id: sendButton
            objectName: "feedbackCommentSend"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: field.verticalCenter
            text: qsTr("Send")
            symbol: "arrow.up.circle.fill"
            symbolSize: 22
            symbolColor: detail.canSubmit ? Theme.controlAccentColor : Theme.secondaryLabelColor
            enabled: detail.canSubmit
            Accessible.description: detail.commentRequirementText
            onClicked: {
                // Sent from the keyboard: Send is disabled with the comment gone, so the keyboard goes
                // back to the field for the next one.
                const fromKeys = sendButton.activeFocus
                detail.submitComment()
                if (fromKeys)
                    field.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }
}
