import QtQuick

// One capsule per page; the current one is 14 wide and opaque, the others 6 wide at 35 %.
Row {
    id: root

    property int count: 0
    property int currentIndex: 0

    spacing: 5
    topPadding: 12
    bottomPadding: 16

    Repeater {
        model: root.count
        Rectangle {
            required property int index
            objectName: "pageDot" + index
            height: 6
            radius: 3
            width: index === root.currentIndex ? 14 : 6
            color: Qt.rgba(1, 1, 1, index === root.currentIndex ? 1 : 0.35)
            Behavior on width { SpringAnimation { spring: 4; damping: 0.5; epsilon: 0.01 } }
        }
    }
}
