import QtQuick
import QtQuick.Controls
import Tovrani.Core

// The vote column of a topic or request card: the arrow and the count, accented when voted. Disabled
// unless the record can be voted on (open, no vote of it in flight); a pending topic shows a spinner.
Item {
    id: root
    objectName: "feedbackVoteButton"

    property int count: 0
    property bool voted: false
    property bool canVote: true
    property bool pending: false
    // Topic cards are larger than request cards.
    property bool large: true
    readonly property bool hovered: area.containsMouse
    signal clicked()

    implicitWidth: large ? 40 : 36
    implicitHeight: column.implicitHeight + 8

    BusyIndicator {
        visible: root.pending
        running: visible
        anchors.centerIn: parent
        width: 20
        height: 20
    }
    Rectangle {
        visible: !root.pending
        anchors.fill: parent
        radius: 6
        color: Qt.alpha(root.voted ? Theme.controlAccentColor : Theme.secondaryLabelColor, area.containsMouse && root.canVote ? 0.12 : 0)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    Column {
        id: column
        visible: !root.pending
        anchors.centerIn: parent
        spacing: 2
        opacity: root.canVote ? 1 : 0.6
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "arrowtriangle.up.fill"
            size: root.large ? 12 : 10
            color: root.voted ? Theme.controlAccentColor : Theme.secondaryLabelColor
        }
        Text {
            objectName: "feedbackVoteCount"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.count
            textFormat: Text.PlainText
            font.pixelSize: root.large ? 16 : 14
            font.bold: true
            color: root.voted ? Theme.controlAccentColor : Theme.labelColor
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        visible: !root.pending
        enabled: root.canVote
        hoverEnabled: true
        cursorShape: root.canVote ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.clicked()
    }
    // Tab reaches it while it can vote; Space, Return and Enter vote.
    activeFocusOnTab: root.canVote && !root.pending
    Keys.onSpacePressed: event => {
        if (!event.isAutoRepeat)
            root.clicked()
    }
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    FocusRing { targetRadius: 6 }

    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Vote")
}
