import QtQuick
import Tovrani.Core

// The navigation bar of a stack: a back button while there is a back action, then the title, which
// slides in from the item's transition edge (fading in over 0.2 s) while the old one leaves (0.1 s).
// The shown title follows the item one event-loop turn later.
Item {
    id: view
    objectName: "navigationItemView"

    required property NavigationItem item
    // { title, index } as last shown; null before the first update.
    property var label: null

    implicitWidth: row.implicitWidth
    implicitHeight: 28

    function refreshLabel() {
        if (!view.item)
            return
        const next = { title: view.item.hasTitle ? view.item.title : null, index: view.item.index }
        if (view.label && view.label.title === next.title && view.label.index === next.index)
            return
        const outgoing = view.label
        view.label = next
        titles.swap(outgoing, next)
    }

    Connections {
        target: view.item
        function onTitleChanged() { Qt.callLater(view.refreshLabel) }
        function onIndexChanged() { Qt.callLater(view.refreshLabel) }
    }
    Component.onCompleted: Qt.callLater(view.refreshLabel)

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSmall

        ToolbarButton {
            objectName: "navigationBackButton"
            visible: opacity > 0
            opacity: view.item && view.item.hasBackAction ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
            }
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Icon { name: "chevron.left" }
            onClicked: if (view.item) view.item.goBack()
        }

        Item {
            id: titles
            objectName: "navigationTitleArea"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(current.implicitWidth, leaving.opacity > 0 ? leaving.implicitWidth : 0) + 32
            height: 28
            clip: true
            readonly property real travel: 24
            // NavigationItem.Edge: top 0, leading 1, bottom 2, trailing 3.
            readonly property bool fromLeading: view.item !== null && view.item.transitionDirection === 1

            function swap(outgoing, incoming) {
                leaving.text = outgoing && outgoing.title !== null ? outgoing.title : ""
                leaving.x = current.x
                leaving.opacity = outgoing && outgoing.title !== null ? current.opacity : 0
                current.text = incoming.title !== null ? incoming.title : ""
                leaveAnimation.restart()
                enterAnimation.restart()
            }

            Text {
                id: current
                objectName: "navigationTitle"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.labelColor
                textFormat: Text.PlainText
                opacity: 0
                visible: text.length > 0
            }
            Text {
                id: leaving
                anchors.verticalCenter: parent.verticalCenter
                font: current.font
                color: current.color
                textFormat: Text.PlainText
                opacity: 0
            }

            ParallelAnimation {
                id: enterAnimation
                NumberAnimation {
                    target: current; property: "x"; duration: Theme.defaultQuick
                    from: 8 + (titles.fromLeading ? -titles.travel : titles.travel); to: 8
                    easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve
                }
                NumberAnimation {
                    target: current; property: "opacity"; duration: Theme.defaultQuick
                    from: 0; to: view.item && view.item.isHidden ? 0 : 1
                    easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve
                }
            }
            ParallelAnimation {
                id: leaveAnimation
                NumberAnimation {
                    target: leaving; property: "x"; duration: Theme.defaultUltraQuick
                    to: 8 + (titles.fromLeading ? titles.travel : -titles.travel)
                    easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve
                }
                NumberAnimation {
                    target: leaving; property: "opacity"; duration: Theme.defaultUltraQuick; to: 0
                    easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve
                }
            }
            Connections {
                target: view.item
                function onIsHiddenChanged() { current.opacity = view.item && view.item.isHidden ? 0 : 1 }
            }
        }
    }
}
