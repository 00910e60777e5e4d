import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as Effects
import Tovrani.Core
import Tovrani.Product

// The welcome page's artwork: the application icon over a soft glow, which shows only while its pager
// page is the one on screen (fading with the page change). Without an icon the glow shows alone.
Item {
    id: root
    objectName: "onboardingWindowIconMock"

    property url appIcon
    readonly property bool isCurrentOnboardingPage: Onboarding.pageIsCurrent
    readonly property bool dark: Theme.isDark
    readonly property bool hasIcon: appIcon.toString().length > 0
    // The sharp icon's and the glow's sizes, from the space offered.
    readonly property real iconSize: Math.min(0.86 * height, 198)
    readonly property real glowSize: Math.max(0.92 * width, 2.2 * iconSize)
    // Room around the glow's frame for what its scaling and blurs spread beyond it.
    readonly property real spread: Math.max(0.275 * width, (glowSize - height) / 2 + 8) + 130

    Item {
        id: glowGroup
        x: -root.spread
        y: -root.spread
        width: root.width + 2 * root.spread
        height: root.height + 2 * root.spread
        visible: false

        Item {
            id: ellipseLayer
            anchors.fill: parent
            Shape {
                x: root.spread
                y: root.spread
                width: root.width
                height: root.height
                transform: Scale { origin.x: root.width / 2; origin.y: root.height / 2; xScale: 1.55; yScale: 1.12 }
                ShapePath {
                    strokeWidth: -1
                    fillGradient: LinearGradient {
                        x1: 0; y1: 0
                        x2: root.width; y2: root.height
                        GradientStop { position: 0; color: root.dark ? Qt.rgba(0.05, 0.06, 0.10, 1) : Qt.rgba(0.93, 0.95, 0.99, 1) }
                        GradientStop { position: 0.5; color: root.dark ? Qt.rgba(0.10, 0.11, 0.18, 1) : Qt.rgba(0.88, 0.91, 0.98, 1) }
                        GradientStop { position: 1; color: root.dark ? Qt.rgba(0.07, 0.08, 0.13, 1) : Qt.rgba(0.96, 0.92, 0.99, 1) }
                    }
                    PathAngleArc {
                        centerX: root.width / 2; centerY: root.height / 2
                        radiusX: root.width / 2; radiusY: root.height / 2
                        startAngle: 0; sweepAngle: 360
                    }
                }
            }
        }

        // The icon blown up behind the sharp one: more saturated, brighter and plus-lighter in light mode.
        Item {
            id: glowIconLayer
            anchors.fill: parent
            visible: false
            Image {
                id: glowIconImage
                width: root.glowSize
                height: root.glowSize
                x: (parent.width - width) / 2
                y: (parent.height - height) / 2 + 8
                source: root.appIcon
                sourceSize: Qt.size(256, 256)
                fillMode: Image.PreserveAspectFit
                smooth: true
                visible: false
            }
            Effects.HueSaturation {
                id: saturated
                anchors.fill: glowIconImage
                source: glowIconImage
                saturation: root.dark ? 0.2 : 0.08
                visible: false
            }
            Effects.BrightnessContrast {
                id: brightened
                anchors.fill: glowIconImage
                source: saturated
                brightness: root.dark ? 0 : 0.1
                visible: false
            }
            Effects.FastBlur {
                anchors.fill: glowIconImage
                source: brightened
                radius: 60
                transparentBorder: true
                opacity: root.dark ? 0.7 : 0.46
            }
        }
        Loader {
            anchors.fill: parent
            active: root.hasIcon
            sourceComponent: BlendEffect {
                sourceItem: glowIconLayer
                backdropItem: ellipseLayer
                mode: root.dark ? BlendEffect.Mode.Normal : BlendEffect.Mode.PlusLighter
            }
        }
    }

    Effects.FastBlur {
        objectName: "onboardingWindowIconGlow"
        anchors.fill: glowGroup
        source: glowGroup
        radius: 52
        transparentBorder: true
        opacity: root.isCurrentOnboardingPage ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 320; easing.type: Easing.InOutQuad }
        }
    }

    Item {
        anchors.fill: parent
        visible: root.hasIcon
        Effects.DropShadow {
            anchors.fill: sharpIcon
            source: sharpIcon
            radius: root.dark ? 22 : 18
            samples: 2 * radius + 1
            verticalOffset: root.dark ? 12 : 9
            color: Qt.rgba(0, 0, 0, root.dark ? 0.32 : 0.18)
        }
        Image {
            id: sharpIcon
            objectName: "onboardingWindowIcon"
            width: root.iconSize
            height: root.iconSize
            anchors.centerIn: parent
            source: root.appIcon
            sourceSize: Qt.size(2 * width, 2 * height)
            fillMode: Image.PreserveAspectFit
            smooth: true
            visible: false
        }
    }
}
