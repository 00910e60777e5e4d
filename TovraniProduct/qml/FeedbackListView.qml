import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Tovrani.Product

// A stand-alone list of the feedback topics with refresh and create buttons; a topic opens in a sheet.
Item {
    id: root
    objectName: "feedbackListView"

    FeedbackBoardModel {
        id: list
        isTopicList: true
    }
    Component.onCompleted: list.appear()
    Component.onDestruction: list.disappear()

    Column {
        id: top
        width: parent.width
        Item {
            width: parent.width
            height: 56
            Text {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Feature Requests")
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.labelColor
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                ToolButton {
                    objectName: "feedbackListRefresh"
                    icon.source: IconRegistry.url("arrow.clockwise")
                    enabled: list.isAvailable && !list.isLoading
                    onClicked: list.refresh()
                }
                ToolButton {
                    objectName: "feedbackListCreate"
                    icon.source: IconRegistry.url("plus.circle.fill")
                    enabled: list.isAvailable
                    onClicked: createSheet.open()
                }
            }
        }
        SegmentedControl {
            anchors.horizontalCenter: parent.horizontalCenter
            model: list.filterLabels
            currentIndex: list.selectedFilter
            segmentNamePrefix: "feedbackListFilter_"
            onActivated: index => list.selectedFilter = index
        }
        Item { width: 1; height: 12 }
        Rectangle { width: parent.width; height: 1; color: Theme.separatorColor }
    }
    BusyIndicator {
        visible: list.listState === "loading"
        running: visible
        anchors.centerIn: content
    }
    Column {
        objectName: "feedbackListUnavailable"
        visible: list.listState === "unavailable"
        anchors.centerIn: content
        width: Math.min(parent.width - 32, 420)
        spacing: 8
        Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "wifi.slash"; size: 32; color: Theme.secondaryLabelColor }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: list.unavailableTitle
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.secondaryLabelColor
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: list.unavailableMessage
            font.pixelSize: 12
            color: Theme.secondaryLabelColor
        }
    }
    Column {
        objectName: "feedbackListEmpty"
        visible: list.listState === "empty" || list.listState === "failed"
        anchors.centerIn: content
        width: Math.min(content.width - 40, 420)
        spacing: 8
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: list.listState === "failed" ? "wifi.slash" : "tray"
            size: 32
            color: Theme.secondaryLabelColor
        }
        Text {
            objectName: "feedbackListEmptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: list.listState === "failed" ? list.failureText : qsTr("No topics found")
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.secondaryLabelColor
        }
    }
    ListView {
        id: content
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: list.listState === "list"
        clip: true
        spacing: 8
        topMargin: 16
        bottomMargin: 16
        model: list.topics
        delegate: FeedbackTopicRow {
            required property var modelData
            x: 16
            width: ListView.view.width - 32
            topic: modelData
            onSelected: {
                detailSheet.topicId = modelData.id
                detailSheet.open()
            }
            onVote: list.voteTopic(modelData.id)
        }
        ScrollBar.vertical: ScrollBar {}
    }
    Popup {
        id: detailSheet
        property string topicId
        anchors.centerIn: parent
        modal: true
        padding: 0
        background: FeedbackCardSurface { cornerRadius: 16 }
        contentItem: Loader {
            active: detailSheet.opened || detailSheet.visible
            sourceComponent: FeedbackTopicDetailView {
                topicId: detailSheet.topicId
                onDismiss: detailSheet.close()
            }
        }
    }
    Popup {
        id: createSheet
        anchors.centerIn: parent
        modal: true
        padding: 0
        background: FeedbackCardSurface { cornerRadius: 16 }
        contentItem: Loader {
            active: createSheet.visible
            sourceComponent: CreateFeedbackView {
                onDismiss: createSheet.close()
                onCreated: list.refresh()
            }
        }
    }
}
