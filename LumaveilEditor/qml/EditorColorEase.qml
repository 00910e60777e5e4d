import QtQuick
import Tovrani.Core

// The editor views' state-change animation for colours.
ColorAnimation {
    duration: Theme.defaultQuick
    easing.type: Easing.BezierSpline
    easing.bezierCurve: Theme.easeInOutCurve
}
