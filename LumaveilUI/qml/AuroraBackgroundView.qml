import QtQuick
import Lumaveil.UI
import Tovrani.Core

// The soft glow behind the main window's content, on the page colour. The glow is centred right of
// `leadingInset` (the sidebar) and glides there over 0.2 s when the inset changes; the other values take
// effect at once.
Item {
    id: root

    property real leadingInset: 0
    property real intensity: 1.0
    property real widthScale: 2.9
    property real heightScale: 1.0
    property real verticalOffset: -0.44
    property real feather: 0.5
    // Without the base: only the glow, behind whatever lies in front (the tinted form).
    property bool showsBase: true
    // The window shows the desktop behind it (a compositor blurs it): the base leaves the leading inset
    // open and the glow is a lighter tint over the desktop, cut out of the base.
    property bool translucent: false
    readonly property alias glow: glow

    Rectangle {
        objectName: "auroraBase"
        anchors.fill: parent
        visible: root.showsBase && !root.translucent
        color: Atmosphere.baseColor
    }
    AuroraGlow {
        id: glow
        objectName: "auroraGlow"
        anchors.fill: parent
        // The window-background material seen in the window: its colour with a light tint of the
        // accent (the glow saturates it fivefold).
        readonly property color tint: Qt.tint(Theme.windowBackgroundColor,
                                              Qt.rgba(Theme.controlAccentColor.r, Theme.controlAccentColor.g, Theme.controlAccentColor.b, 0.15))
        color: root.translucent ? Qt.rgba(tint.r, tint.g, tint.b, 0.45) : tint
        cutOutBaseColor: root.showsBase && root.translucent ? Atmosphere.baseColor : "transparent"
        intensity: root.intensity
        widthScale: root.widthScale
        heightScale: root.heightScale
        verticalOffset: root.verticalOffset
        feather: root.feather
        leadingInset: root.leadingInset
        Behavior on leadingInset {
            NumberAnimation { duration: 200; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
        }
    }
}
