// The review status of one submission as a tinted label; with a rejection reason an info button opens
// a popover that explains it.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: badge
    objectName: "submissionStatusBadge"

    // Raw texts of the submission ("pending" … ; "fileQuality" …); anything else reads as pending / none.
    property string status: "pending"
    property string rejectionReason: ""
    readonly property SubmissionStatusBadgeModel model: SubmissionStatusBadgeModel {
        status: badge.status
        rejectionReason: badge.rejectionReason
    }
    property bool showRejectionPopover: false

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 4

    // Opaque, so that the label's contrast against it holds over any picture.
    Rectangle {
        objectName: "submissionStatusBackground"
        anchors.fill: parent
        radius: 5
        color: (badge.model.label, badge.model.background(Theme.isDark))
        border.width: 0.5
        border.color: badge.model.color
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            objectName: "submissionStatusLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: badge.model.label
            font.pixelSize: 11
            color: (badge.model.label, badge.model.labelColor(Theme.isDark))
        }
        Item {
            objectName: "submissionReasonButton"
            visible: badge.model.hasReason
            anchors.verticalCenter: parent.verticalCenter
            width: 13
            height: 13
            Icon {
                anchors.fill: parent
                size: 13
                name: "info.circle"
                color: (badge.model.label, badge.model.labelColor(Theme.isDark))
            }
            TapHandler { onTapped: badge.showRejectionPopover = !badge.showRejectionPopover }
            Popup {
                id: reasonPopover
                objectName: "submissionReasonPopover"
                y: parent.height + 6
                x: (parent.width - width) / 2
                width: 200 + leftPadding + rightPadding
                padding: 12
                visible: badge.showRejectionPopover
                onClosed: badge.showRejectionPopover = false
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                background: Rectangle {
                    radius: 8
                    color: Theme.controlBackgroundColor
                    border.width: 1
                    border.color: Theme.separatorColor
                }
                contentItem: Text {
                    objectName: "submissionReasonText"
                    width: 200
                    wrapMode: Text.Wrap
                    text: badge.model.reasonText
                    font.pixelSize: 13
                    color: Theme.labelColor
                }
            }
        }
    }
}
