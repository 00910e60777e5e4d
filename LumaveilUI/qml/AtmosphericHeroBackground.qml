import QtQuick
import Lumaveil.UI
import Tovrani.Core

// Everything behind an atmospheric hero page's scroll content: the page colour, the hero media under its
// vignette, the blurred artwork of the hero item in view cross-fading to the next, the tinted material
// that blends the hero into the page, and the material band along the hero's visible bottom edge. The
// pictures are blurred once per artwork; scrolling moves only masks, tint and the hero media.
Item {
    id: root

    required property AtmosphericHeroScrollState state
    property var items: []
    // item → artwork URL (or "" for none)
    property var backgroundImage: function (item) { return "" }
    property Component heroMedia
    property real topInset: 0
    readonly property alias layers: layers
    // The material is a flat tint without its blur: let more of the blurred artwork through it than the
    // tint's own alpha would, as the platform's blurred material lets the colours behind it show.
    property real materialPassThrough: 0.55

    readonly property bool flat: LumaveilPerformanceIsolation.discoverPerfModeContains("flatAtmosphere")
    readonly property bool compositing: !LumaveilPerformanceIsolation.discoverPerfModeContains("noCompositing")

    AtmosphericHeroLayers {
        id: layers
        state: root.state
        width: root.width
        height: root.height
        topInset: root.topInset
        dark: Theme.isDark
    }

    function artwork(index) {
        if (index < 0 || index >= root.items.length)
            return ""
        const url = root.backgroundImage(root.items[index])
        return url ? String(url) : ""
    }

    Rectangle {
        objectName: "atmosphereBackground"
        anchors.fill: parent
        color: layers.backgroundColor
    }

    Item {
        anchors.fill: parent
        visible: !root.flat

        Item {
            objectName: "heroMediaLayer"
            visible: root.items.length > 0
            width: parent.width
            height: root.state.heroHeight
            y: layers.heroMediaY
            Loader {
                anchors.fill: parent
                active: parent.visible
                sourceComponent: root.heroMedia
            }
            HeroEdgeVignette { anchors.fill: parent }
        }

        // The atmosphere covers the page from the top inset above it down to its bottom.
        Item {
            objectName: "atmosphereLayer"
            y: -root.topInset
            width: parent.width
            height: layers.atmosphereHeight
            layer.enabled: root.compositing

            Item {
                id: crossfade
                objectName: "atmosphereArtwork"
                anchors.fill: parent
                layer.enabled: true
                layer.effect: ShaderEffect {
                    property int kind: layers.artworkMask.kind
                    property real from: layers.artworkMask.from
                    property real to: layers.artworkMask.to
                    fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/atmosphere.frag.qsb"
                }

                component Picture: BlurredArtwork {
                    property real fade: 0
                    readonly property size frame: layers.fillSize(aspectRatio)
                    x: (crossfade.width - frame.width) / 2
                    y: layers.imageVerticalOffset
                    width: frame.width
                    height: frame.height
                    blurRadius: layers.blurRadius
                    saturation: layers.saturation
                    opacity: fade
                    visible: source.toString().length > 0
                }
                Picture {
                    objectName: "atmosphereLowerArtwork"
                    source: root.artwork(layers.currentIndex)
                    fade: layers.lowerOpacity
                }
                Picture {
                    objectName: "atmosphereUpperArtwork"
                    source: root.artwork(layers.nextIndex)
                    fade: layers.upperOpacity
                }
            }

            VisualEffectView {
                id: material
                visible: false
                material: layers.material
                blendingMode: layers.blendingMode
                activeState: VisualEffectView.ActiveState.Active
            }
            ShaderEffect {
                objectName: "atmosphereMaterial"
                anchors.fill: parent
                opacity: layers.materialOpacity
                property int mode: 1
                property int kind: layers.materialMask.kind
                property real from: layers.materialMask.from
                property real to: layers.materialMask.to
                property real center: 0
                property color base: material.color
                property real baseAlpha: material.color.a * root.materialPassThrough
                property color over: layers.backgroundColor
                property real overAlpha: layers.tintOpacity
                fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/atmosphereMaterial.frag.qsb"
            }
        }

        // The band along the hero's visible bottom edge, over any leading inset too.
        ShaderEffect {
            objectName: "atmosphereBand"
            y: -root.topInset
            width: parent.width
            height: layers.atmosphereHeight
            visible: layers.band.present
            property int mode: 2
            property int kind: layers.band.visible ? 2 : 1
            property real from: layers.band.start
            property real to: layers.band.end
            property real center: layers.band.center
            property color base: material.color
            property real baseAlpha: material.color.a * root.materialPassThrough
            property color over: "black"
            property real overAlpha: layers.boundaryTintOpacity
            fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/atmosphereMaterial.frag.qsb"
        }
    }
}
