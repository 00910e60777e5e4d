import QtQuick
import Tovrani.Core

// The capsule arrow that pages a carousel or shelf; 12 points of padding outside its click region on the
// side it points to. Clicks outside the capsule's rounded ends miss. With `takesKeys` it is a Tab stop
// that Return, Enter and Space press.
Item {
    id: root

    property bool pointsRight: false
    property bool takesKeys: false
    signal clicked()
    readonly property bool hovered: hover.hovered

    activeFocusOnTab: takesKeys && enabled
    Accessible.role: Accessible.Button
    Accessible.name: pointsRight ? qsTr("Next") : qsTr("Previous")
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Keys.onSpacePressed: root.clicked()

    implicitWidth: 30 + 12
    implicitHeight: 52

    Item {
        id: capsule
        objectName: "carouselNavCapsule"
        x: root.pointsRight ? 0 : 12
        width: 30
        height: 52
        scale: root.hovered ? 1.05 : 1
        readonly property var hoverSpring: Theme.spring(0.2, 0.825)
        Behavior on scale {
            SpringAnimation { spring: capsule.hoverSpring.spring; damping: capsule.hoverSpring.damping; epsilon: capsule.hoverSpring.epsilon }
        }

        BoxShadow {
            objectName: "carouselNavShadow"
            anchors.fill: parent
            shape: Component { Rectangle { radius: 15; antialiasing: true } }
            color: Qt.rgba(0, 0, 0, 0.2)
            radius: 6
            offsetY: 2
        }
        Rectangle {
            anchors.fill: parent
            radius: 15
            color: Qt.rgba(Theme.windowBackgroundColor.r, Theme.windowBackgroundColor.g, Theme.windowBackgroundColor.b, 0.85)
            border.width: 0.5
            border.color: Theme.separatorColor
        }
        SymbolImage {
            anchors.centerIn: parent
            name: root.pointsRight ? "chevron.right" : "chevron.left"
            size: 14
            color: Theme.labelColor
        }
        FocusRing { targetRadius: 15; active: root.activeFocus }
        HoverHandler { id: hover }
        TapHandler {
            // Only inside the capsule: the distance from the nearer end's centre decides at the ends.
            onTapped: (point) => {
                const p = point.position
                const r = capsule.width / 2
                const cy = Math.min(Math.max(p.y, r), capsule.height - r)
                if (Math.hypot(p.x - r, p.y - cy) <= r)
                    root.clicked()
            }
        }
    }
}
