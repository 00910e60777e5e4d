import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Tovrani.Product

// One notice's card content: symbol, title, message and, with a button title, the action and "Not Now".
// The server's texts are shown as plain text.
Column {
    id: root
    objectName: "noticeView"

    required property var notice
    signal dismiss()
    signal action()

    readonly property url symbolSource: notice.symbol ? NoticeManager.symbolURL(notice.symbol) : ""

    width: 340
    padding: 32
    spacing: 16

    Item {
        objectName: "noticeSymbol"
        visible: root.symbolSource.toString().length > 0
        width: root.width - 64
        height: 48 + 8
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.notice.symbol ? root.notice.symbol : ""
            size: 48
            color: Theme.controlAccentColor
        }
    }
    Text {
        objectName: "noticeTitle"
        width: root.width - 64
        text: root.notice.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: Theme.title2Font.pixelSize > 0 ? Theme.title2Font.pixelSize : 17
        font.weight: Font.DemiBold
        color: Theme.labelColor
    }
    Text {
        objectName: "noticeMessage"
        width: root.width - 64
        text: root.notice.message
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodyFont.pixelSize > 0 ? Theme.bodyFont.pixelSize : 13
        color: Theme.secondaryLabelColor
    }
    Item {
        visible: !!root.notice.buttonTitle
        width: root.width - 64
        height: actionButton.height + 8
        PrimaryButton {
            id: actionButton
            objectName: "noticeActionButton"
            y: 8
            width: parent.width
            text: root.notice.buttonTitle ? root.notice.buttonTitle : ""
            onClicked: root.action()
        }
    }
    Text {
        objectName: "noticeNotNowButton"
        visible: !!root.notice.buttonTitle
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Not Now")
        textFormat: Text.PlainText
        font.pixelSize: Theme.subheadlineFont.pixelSize > 0 ? Theme.subheadlineFont.pixelSize + 2 : 13
        color: Theme.secondaryLabelColor
        Accessible.role: Accessible.Button
        Accessible.name: text
        // Tab reaches it (a click does not take the focus); Space, Return and Enter press it.
        activeFocusOnTab: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    root.dismiss()
            }
        }
        FocusRing { targetRadius: 4; offset: 3 }
        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            onClicked: root.dismiss()
        }
    }
}
