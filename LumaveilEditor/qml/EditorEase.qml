import QtQuick
import Tovrani.Core

// The editor views' one state-change animation: ease-in-out over 0.2 s.
NumberAnimation {
    duration: Theme.defaultQuick
    easing.type: Easing.BezierSpline
    easing.bezierCurve: Theme.easeInOutCurve
}
