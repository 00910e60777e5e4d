import QtQuick
import Tovrani.Core

// Holds its content while `shown`: it enters and leaves with a fade and a move from the top edge, over
// `duration` on the ease-in-out curve, and its height follows, so the column around it slides.
Item {
    id: root
    property bool shown: false
    property int duration: Theme.defaultStandard
    default property alias content: holder.data
    // 0 left out, 1 shown.
    property real progress: shown ? 1 : 0
    readonly property bool isAnimating: progressAnimation.running

    Behavior on progress {
        NumberAnimation {
            id: progressAnimation
            duration: root.duration
            easing.type: Easing.BezierSpline
            easing.bezierCurve: Theme.easeInOutCurve
        }
    }

    visible: progress > 0
    // Only while it moves: focus rings may reach past the content's edge.
    clip: progress < 1
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height * progress

    Item {
        id: holder
        width: root.width
        height: childrenRect.height
        y: -height * (1 - root.progress)
        opacity: root.progress
    }
}
