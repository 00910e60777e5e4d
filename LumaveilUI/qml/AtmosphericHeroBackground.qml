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
            // Without hero media there is nothing for the vignette to darken.
            visible: root.items.length > 0 && root.heroMedia !== null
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

            Item {
                id: crossfade
                objectName: "atmosphereArtwork"
                anchors.fill: parent
                layer.enabled: true
                layer.effect: AtmosphereMask {
                    mode: 0
                    mask: layers.artworkMask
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
            AtmosphereMask {
                objectName: "atmosphereMaterial"
                anchors.fill: parent
                opacity: layers.materialOpacity
                mode: 1
                mask: layers.materialMask
                base: material.color
                baseAlpha: material.color.a * root.materialPassThrough
                over: layers.backgroundColor
                overAlpha: layers.tintOpacity
            }
        }

        // The band along the hero's visible bottom edge, over any leading inset too.
        AtmosphereMask {
            objectName: "atmosphereBand"
            y: -root.topInset
            width: parent.width
            height: layers.atmosphereHeight
            visible: layers.band.present
            mode: 2
            mask: ({ kind: layers.band.visible ? 2 : 1, from: layers.band.start, to: layers.band.end })
            center: layers.band.center
            base: material.color
            baseAlpha: material.color.a * root.materialPassThrough
            over: "black"
            overAlpha: layers.boundaryTintOpacity
        }
    }

    // A mask as a mesh whose rows sit at its stops (atmosphereMask.vert): cheap however large the layer.
    component AtmosphereMask: ShaderEffect {
        property var mask: ({ kind: 0, from: 0, to: 0 })
        property int mode: 1
        property int kind: mask.kind
        property real from: mask.from
        property real to: mask.to
        property real center: 0
        property real itemHeight: height
        property color base: "black"
        property real baseAlpha: 0
        property color over: "black"
        property real overAlpha: 0
        mesh: GridMesh { resolution: Qt.size(1, mode === 2 ? 4 : 49) }
        vertexShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/atmosphereMask.vert.qsb"
        fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/atmosphereMaterial.frag.qsb"
    }
}
