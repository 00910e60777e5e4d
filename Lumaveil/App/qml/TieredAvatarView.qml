// A circular picture framed by the decoration of a points tier: glows that pulse (gold and above), a
// turning ring, a counter ring turning the other way (silver, platinum, diamond) and orbiting dots.
// Angles come from one shared clock that ticks at most 30 times a second while the avatar is shown.
import QtQuick
import QtQuick.Shapes
import Tovrani.Core
import Lumaveil.App

Item {
    id: root
    objectName: "tieredAvatar"

    property var image
    property bool hasImage: false
    property int tier: 0
    property real size: 80
    // False: the decoration stands still (the clock is not asked for frames).
    property bool animated: true
    readonly property alias state: avatarState

    implicitWidth: size
    implicitHeight: size

    TieredAvatarState {
        id: avatarState
        tier: root.tier
        size: root.size
        active: root.animated && root.visible && root.Window.window !== null
    }

    readonly property color firstColor: avatarState.gradientColors.length > 0 ? avatarState.gradientColors[0] : "gray"

    // Outer and inner glows, scaled by the pulse.
    Repeater {
        model: avatarState.hasGlows ? [{ frame: 1.5, inner: 0.4, outer: 0.75, alpha: 0.25 }, { frame: 1.3, inner: 0.35, outer: 0.65, alpha: 0.15 }] : []
        Shape {
            objectName: "avatarGlow"
            required property var modelData
            width: root.size * modelData.frame
            height: width
            anchors.centerIn: parent
            scale: avatarState.pulse
            ShapePath {
                strokeWidth: 0
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: root.size * modelData.frame / 2; centerY: centerX
                    focalX: centerX; focalY: centerX
                    centerRadius: root.size * modelData.outer
                    focalRadius: 0
                    GradientStop { position: 0; color: Qt.rgba(root.firstColor.r, root.firstColor.g, root.firstColor.b, modelData.alpha) }
                    GradientStop { position: modelData.inner / modelData.outer; color: Qt.rgba(root.firstColor.r, root.firstColor.g, root.firstColor.b, modelData.alpha) }
                    GradientStop { position: 1; color: "transparent" }
                }
                PathAngleArc {
                    centerX: root.size * modelData.frame / 2; centerY: centerX
                    radiusX: centerX; radiusY: centerX
                    startAngle: 0; sweepAngle: 360
                }
            }
        }
    }

    // The main ring's soft shadow (it does not turn).
    Rectangle {
        visible: avatarState.shadowOpacity > 0
        anchors.centerIn: parent
        width: root.size + avatarState.ringGap + 2 + avatarState.shadowRadius
        height: width
        radius: width / 2
        color: "transparent"
        border.width: avatarState.ringLineWidth + avatarState.shadowRadius
        border.color: Qt.rgba(root.firstColor.r, root.firstColor.g, root.firstColor.b, avatarState.shadowOpacity * 0.35)
    }

    TieredAvatarRing {
        objectName: "avatarMainRing"
        anchors.centerIn: parent
        diameter: root.size + avatarState.ringGap + 2
        lineWidth: avatarState.ringLineWidth
        colors: avatarState.ringColors
        rotation: avatarState.rotation
    }

    TieredAvatarRing {
        objectName: "avatarCounterRing"
        visible: avatarState.hasCounterRing
        anchors.centerIn: parent
        diameter: root.size + avatarState.counterRingGap + 10
        lineWidth: 1.5
        colors: avatarState.ringColors
        colorOpacity: 0.3
        rotation: avatarState.counterRotation
    }

    // Orbiting dots: rings 2, 0 and 1, each turned by its own phase.
    Repeater {
        model: [2, 0, 1]
        Item {
            id: orbit
            required property int modelData
            objectName: "avatarOrbit" + modelData
            anchors.centerIn: parent
            width: 0
            height: 0
            rotation: modelData === 0 ? avatarState.rotation : modelData === 1 ? -0.75 * avatarState.rotation : 1.25 * avatarState.rotation
            Repeater {
                model: avatarState.dots.filter(d => d.ring === orbit.modelData)
                Rectangle {
                    required property var modelData
                    x: modelData.x - width / 2
                    y: modelData.y - height / 2
                    width: modelData.diameter
                    height: width
                    radius: width / 2
                    color: modelData.color
                    opacity: avatarState.dotOpacities[modelData.slot] ?? 0
                }
            }
        }
    }

    ProfileAvatarPicture {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        image: root.image
        hasImage: root.hasImage
    }
}
