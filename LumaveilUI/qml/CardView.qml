import QtQuick
import Qt5Compat.GraphicalEffects
import Lumaveil.UI
import Tovrani.Core

// The tile of one lumaveil: the thumbnail (or a placeholder that shimmers while loading); while hovered
// the title on a frosted band along the bottom, `hoverPreview` over the thumbnail and `hoverAction` in the
// top-trailing corner; `badge` in the top-leading corner always. With `parallax` (CardParallax.defaultValue
// unless set; null for none) the card tilts towards the pointer, lifts, casts a deeper shadow, moves its
// badge and shows a highlight under the pointer. It tracks the pointer itself (pausing while its
// container scrolls), or shows `hoverState` ({ isHovered, location }) handed in by its owner. The three
// components read nothing from the card but their size.
Item {
    id: root

    property string title
    // A local file URL; empty while the thumbnail is not available.
    property url thumbnail
    property bool isLoading: true
    property real cornerRadius: 14
    property bool disabled: false
    property var parallax: CardParallax.defaultValue
    property var hoverState: null
    property bool tracksHover: true
    property bool keepsHoverLayersMounted: false
    property Component hoverPreview
    property Component hoverAction
    property Component badge
    // Each pointer location the card tracks, and undefined when its hover ends.
    signal hoverLocationChanged(var location)

    property bool internalIsHovered: false
    property var trackedLocation: undefined
    property size cardSize: Qt.size(0, 0)

    readonly property bool hasParallax: parallax !== null && parallax !== undefined
    readonly property bool isHovered: !disabled && (hoverState ? hoverState.isHovered === true : internalIsHovered)
    readonly property var currentHoverLocation: hoverState && hoverState.location !== undefined && hoverState.location !== null
        ? hoverState.location : trackedLocation
    readonly property bool hasThumbnail: image.status === Image.Ready
    readonly property bool measuresSize: hasParallax && (tracksHover || hoverState !== null)
    readonly property alias face: face
    // 1 while hovered, 0 otherwise, animated with the hover: a spring with parallax, else 0.2 s ease.
    readonly property real hoverOpacity: hasParallax ? springOpacity : easedOpacity
    property real springOpacity: isHovered ? 1 : 0
    property real easedOpacity: isHovered ? 1 : 0
    readonly property var hoverSpring: Theme.spring(0.35, 0.75)
    readonly property var locationSpring: Theme.spring(0.18, 1.0)

    function handleHoverChanged(hovered) {
        internalIsHovered = hovered
        if (!hovered)
            updateHoverLocation(undefined)
    }
    function updateHoverLocation(location) {
        trackedLocation = location
        hoverLocationChanged(location)
    }
    function measure() {
        if (measuresSize)
            cardSize = Qt.size(width, height)
    }

    onWidthChanged: measure()
    onHeightChanged: measure()
    onMeasuresSizeChanged: measure()
    Component.onCompleted: measure()
    onDisabledChanged: if (disabled && !hoverState) handleHoverChanged(false)
    onIsHoveredChanged: LumaveilPerformanceIsolation.traceViewChanges("CardView title=" + title)

    Behavior on springOpacity {
        SpringAnimation { spring: root.hoverSpring.spring; damping: root.hoverSpring.damping; epsilon: 0.001 }
    }
    Behavior on easedOpacity {
        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    CardFace {
        id: face
        parallax: root.parallax
        isHovered: root.isHovered
        hoverLocation: root.currentHoverLocation
        size: root.cardSize
    }

    // Behind the face, in its untransformed frame.
    CardScrollAwareHoverTrackingView {
        objectName: "cardHoverTracking"
        anchors.fill: parent
        visible: root.tracksHover && !root.hoverState
        isEnabled: visible
        disabled: root.disabled
        onHoverChanged: (hovered) => root.handleHoverChanged(hovered)
        onLocationChanged: (location) => root.updateHoverLocation(location)
    }

    Item {
        id: transformed
        objectName: "cardFace"
        anchors.fill: parent

        property real rotationX: face.rotationX
        property real rotationY: face.rotationY
        property real springLift: face.scale
        property real easedLift: face.scale
        readonly property real lift: root.hasParallax ? springLift : easedLift
        property real shadowOpacity: face.shadowOpacity
        property real shadowRadius: face.shadowRadius
        property real shadowYOffset: face.shadowYOffset
        property point badgeOffset: face.foregroundOffset

        Behavior on rotationX { enabled: root.hasParallax; SpringAnimation { spring: root.locationSpring.spring; damping: root.locationSpring.damping; epsilon: 0.01 } }
        Behavior on rotationY { enabled: root.hasParallax; SpringAnimation { spring: root.locationSpring.spring; damping: root.locationSpring.damping; epsilon: 0.01 } }
        Behavior on badgeOffset { enabled: root.hasParallax; PropertyAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Behavior on springLift { SpringAnimation { spring: root.hoverSpring.spring; damping: root.hoverSpring.damping; epsilon: 0.0005 } }
        Behavior on easedLift { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on shadowOpacity { enabled: root.hasParallax; SpringAnimation { spring: root.hoverSpring.spring; damping: root.hoverSpring.damping; epsilon: 0.001 } }
        Behavior on shadowRadius { enabled: root.hasParallax; SpringAnimation { spring: root.hoverSpring.spring; damping: root.hoverSpring.damping; epsilon: 0.05 } }
        Behavior on shadowYOffset { enabled: root.hasParallax; SpringAnimation { spring: root.hoverSpring.spring; damping: root.hoverSpring.damping; epsilon: 0.05 } }

        transform: Matrix4x4 {
            matrix: face.transformFor(transformed.rotationX, transformed.rotationY, transformed.lift, Qt.size(transformed.width, transformed.height))
        }

        RectangularGlow {
            objectName: "cardShadow"
            visible: transformed.shadowOpacity > 0.001
            anchors.fill: parent
            anchors.topMargin: transformed.shadowYOffset
            anchors.bottomMargin: -transformed.shadowYOffset
            glowRadius: transformed.shadowRadius / 2
            spread: 0
            cornerRadius: root.cornerRadius + glowRadius
            color: Qt.rgba(0, 0, 0, transformed.shadowOpacity)
        }

        Item {
            id: clipped
            anchors.fill: parent
            layer.enabled: root.cornerRadius > 0
            layer.smooth: true
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: clipped.width; height: clipped.height; radius: root.cornerRadius }
            }

            Item {
                id: faceContent
                anchors.fill: parent

                Shimmer {
                    objectName: "cardPlaceholder"
                    anchors.fill: parent
                    visible: !root.hasThumbnail
                    active: root.isLoading && visible
                    bandWidth: 0.75
                    mode: ShimmerState.Mask
                    Rectangle {
                        width: parent.width
                        height: parent.height
                        color: Theme.isDark, CardImages.placeholderColor(Theme.isDark)
                    }
                }

                Image {
                    id: image
                    objectName: "cardThumbnail"
                    anchors.fill: parent
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: false
                    sourceSize: Qt.size(Math.ceil(root.width * Screen.devicePixelRatio), Math.ceil(root.height * Screen.devicePixelRatio))
                    source: CardImages.url(root.thumbnail)
                    opacity: status === Image.Ready ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 200 } }

                    CardEasedGradient {
                        objectName: "cardDisabledShade"
                        visible: root.disabled
                        anchors.fill: parent
                        from: Qt.rgba(0, 0, 0, 0.75)
                        to: Qt.rgba(0, 0, 0, 0)
                        start: 0
                        end: 0.3
                    }
                }

            }
        }

        // The layers shown only while hovered, in a layer of their own: the hover fades the layer, so the
        // face is not drawn again at each step of the fade. Without `keepsHoverLayersMounted` they exist
        // only while hovered or fading.
        Loader {
            id: hoverFace
            objectName: "cardHoverLayers"
            anchors.fill: parent
            active: root.keepsHoverLayersMounted || root.hoverOpacity > 0.001
            opacity: root.hoverOpacity
            sourceComponent: Item {
                id: hoverClipped
                layer.enabled: root.cornerRadius > 0
                layer.smooth: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle { width: hoverClipped.width; height: hoverClipped.height; radius: root.cornerRadius }
                }

                Loader {
                    objectName: "cardHoverPreview"
                    anchors.fill: parent
                    active: root.hasThumbnail && root.hoverPreview !== null
                    sourceComponent: root.hoverPreview
                }

                Item {
                    id: titleBand
                    objectName: "cardTitleBand"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 80

                    Item {
                        id: frost
                        anchors.fill: parent
                        visible: false
                        // The material frosts what lies behind it: the artwork blurred once, then tinted.
                        Image {
                            y: titleBand.height - root.height
                            width: root.width
                            height: root.height
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            cache: false
                            sourceSize: image.sourceSize
                            source: CardImages.url(root.thumbnail, true)
                        }
                        VisualEffectView { anchors.fill: parent; material: VisualEffectView.Material.Material25; opacity: 0.3 }
                        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.2) }
                    }
                    CardEasedGradient {
                        id: bandMask
                        anchors.fill: parent
                        visible: false
                        from: Qt.rgba(1, 1, 1, 0)
                        to: Qt.rgba(1, 1, 1, 1)
                    }
                    OpacityMask { anchors.fill: parent; source: frost; maskSource: ShaderEffectSource { sourceItem: bandMask } }
                }

                // The title's shadow: black 0.45, one point down, softened by a second copy.
                Item {
                    id: titleGroup
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    height: titleText.implicitHeight
                    Repeater {
                        model: [Qt.point(0, 1), Qt.point(0, 2)]
                        Text {
                            required property point modelData
                            x: modelData.x
                            y: modelData.y
                            width: parent.width
                            text: titleText.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: titleText.font
                            color: Qt.rgba(0, 0, 0, modelData.y === 1 ? 0.45 : 0.2)
                        }
                    }
                    Text {
                        id: titleText
                        objectName: "cardTitle"
                        width: parent.width
                        text: root.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: "white"
                    }
                }

                Loader {
                    objectName: "cardHoverAction"
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 8
                    active: root.hoverAction !== null
                    enabled: root.isHovered
                    sourceComponent: root.hoverAction
                }

            }
        }

        // Above the face's layer, so that its depth offset moves it without redrawing the face.
        Loader {
            objectName: "cardBadge"
            x: 10 + transformed.badgeOffset.x
            y: 10 + transformed.badgeOffset.y
            sourceComponent: root.badge
        }

        // The highlight under the pointer: white fading out, clipped to the card's shape (a static mask, so
        // moving it redraws one gradient and no offscreen pass), built only while it shows. It is drawn
        // over the face rather than added to it: for white at 0.1 the two differ by a tenth of the face's own
        // brightness, and the additive form costs three offscreen passes per pointer move.
        Rectangle {
            id: specularShape
            anchors.fill: parent
            radius: root.cornerRadius
            visible: false
        }
        Loader {
            objectName: "cardSpecular"
            anchors.fill: parent
            active: face.hasSpecular
            sourceComponent: RadialGradient {
                source: specularShape
                horizontalOffset: (face.specularCenter.x - 0.5) * width
                verticalOffset: (face.specularCenter.y - 0.5) * height
                horizontalRadius: 0.6 * Math.max(width, height)
                verticalRadius: horizontalRadius
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, face.specularOpacity) }
                    GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
                }
            }
        }

        Rectangle {
            objectName: "cardBorder"
            anchors.fill: parent
            radius: root.cornerRadius
            color: "transparent"
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, root.isHovered ? 0.247059 : 0.147059)
        }
    }
}
