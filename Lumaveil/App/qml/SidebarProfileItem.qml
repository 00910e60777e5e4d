// The Profile row: the avatar placeholder in a ring coloured by the points tier.
import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Tovrani.Core

Item {
    id: row
    property bool selected: false
    property bool opening: false
    property bool windowActive: true
    property var ringColors: []
    readonly property bool hovered: hover.hovered
    signal tapped()

    // Up to six stops: the tier's colours, the last one repeated.
    function stopPosition(i) {
        const n = ringColors.length
        return n > 1 ? Math.min(i, n - 1) / (n - 1) : 0
    }
    function stopColor(i) {
        const n = ringColors.length
        return n > 0 ? ringColors[Math.min(i, n - 1)] : "transparent"
    }

    implicitHeight: 36

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.quaternaryLabelColor
        opacity: row.selected ? 1.0 : (row.hovered ? 0.5 : 0)
    }

    Item {
        anchors { fill: parent; leftMargin: 8 }
        opacity: row.windowActive ? 1.0 : 0.5

        Item {
            id: avatar
            objectName: "avatar"
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            Icon {
                anchors.fill: parent
                size: 22
                name: "person.crop.circle"
                color: row.selected ? Theme.controlAccentColor : Theme.secondaryLabelColor
            }
            Shape {
                objectName: "tierRing"
                layer.enabled: true
                layer.samples: 4
                anchors.fill: parent
                // A 1.5-point band just inside the avatar's edge, painted round its centre.
                ShapePath {
                    strokeWidth: 0
                    strokeColor: "transparent"
                    fillRule: ShapePath.OddEvenFill
                    fillGradient: ConicalGradient {
                        centerX: 11; centerY: 11; angle: 0
                        GradientStop { position: row.stopPosition(0); color: row.stopColor(0) }
                        GradientStop { position: row.stopPosition(1); color: row.stopColor(1) }
                        GradientStop { position: row.stopPosition(2); color: row.stopColor(2) }
                        GradientStop { position: row.stopPosition(3); color: row.stopColor(3) }
                        GradientStop { position: row.stopPosition(4); color: row.stopColor(4) }
                        GradientStop { position: row.stopPosition(5); color: row.stopColor(5) }
                    }
                    PathAngleArc { centerX: 11; centerY: 11; radiusX: 11; radiusY: 11; startAngle: 0; sweepAngle: 360 }
                    PathAngleArc { centerX: 11; centerY: 11; radiusX: 9.5; radiusY: 9.5; startAngle: 0; sweepAngle: 360; moveToStart: true }
                }
            }
        }
        Text {
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            x: 30
            height: 16
            verticalAlignment: Text.AlignVCenter
            text: qsTr("Profile")
            font.pixelSize: 13
            color: row.selected ? Theme.controlAccentColor : Theme.labelColor
        }
    }

    BusyIndicator {
        objectName: "openingIndicator"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        width: 16
        height: 16
        running: row.opening
        visible: row.opening
    }

    HoverHandler { id: hover; enabled: !row.opening }
    TapHandler { enabled: !row.opening; onTapped: row.tapped() }
}
