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
    // The loaded hero media say (`coversOpaque`) when opaque pixels cover their whole area, as a settled,
    // playing preview does: the page colour is then not filled under them.
    readonly property bool heroMediaCoversOpaque: !flat && heroMediaLayer.visible && heroMediaLoader.item !== null
                                                  && heroMediaLoader.item.coversOpaque === true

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

    // Where the pass draws opaque it lays the page colour itself: the rectangle fills only the rows above it.
    Rectangle {
        objectName: "atmosphereBackground"
        // The first row (a fraction of the atmosphere) from which an opaque pass covers the page.
        readonly property real opaqueFromRow: root.flat || atmospherePass.status !== ShaderEffect.Compiled ? 1
                                              : atmospherePass.visible && !atmospherePass.blending ? atmospherePass.firstRow
                                              : atmospherePass.splits && atmosphereLowerPass.status !== ShaderEffect.Error ? atmospherePass.lastRow : 1
        readonly property real fullHeight: opaqueFromRow < 1 ? Math.max(0, Math.min(parent.height, Math.ceil(opaqueFromRow * layers.atmosphereHeight - root.topInset)))
                                                             : parent.height
        // Opaque hero media reaching down to where the rectangle ends: only the rows above them.
        readonly property bool mediaCovers: root.heroMediaCoversOpaque && fullHeight <= layers.heroMediaY + root.state.heroHeight + 1
        width: parent.width
        height: mediaCovers ? Math.max(0, Math.min(fullHeight, Math.ceil(layers.heroMediaY))) : fullHeight
        color: layers.backgroundColor
    }

    Item {
        anchors.fill: parent
        visible: !root.flat

        Item {
            id: heroMediaLayer
            objectName: "heroMediaLayer"
            // Without hero media there is nothing for the vignette to darken.
            visible: root.items.length > 0 && root.heroMedia !== null
            width: parent.width
            height: root.state.heroHeight
            y: layers.heroMediaY
            Loader {
                id: heroMediaLoader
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

            // The pictures only hold the blurred textures and their frames. One pass draws the whole
            // atmosphere (atmosphereArtwork.vert/.frag): the pictures cross-faded under the artwork mask,
            // the material under its mask and the band along the hero's visible bottom edge, with no
            // offscreen layer; what the masks, material and band make of each pixel row comes from a
            // small texture (AtmosphereRows) made when the scroll offset moves.
            Item {
                id: crossfade
                objectName: "atmosphereArtwork"
                anchors.fill: parent

                component Picture: BlurredArtwork {
                    property real fade: 0
                    readonly property size frame: layers.fillSize(aspectRatio)
                    readonly property real shownFade: ready ? fade : 0
                    // The frame in fractions of the atmosphere.
                    readonly property rect unitFrame: Qt.rect(x / Math.max(1, crossfade.width), y / Math.max(1, crossfade.height),
                                                              width / Math.max(1, crossfade.width), height / Math.max(1, crossfade.height))
                    x: (crossfade.width - frame.width) / 2
                    y: layers.imageVerticalOffset
                    width: frame.width
                    height: frame.height
                    blurRadius: layers.blurRadius
                    saturation: layers.saturation
                    visible: false
                }
                Picture {
                    id: lowerPicture
                    objectName: "atmosphereLowerArtwork"
                    source: root.artwork(layers.currentIndex)
                    fade: layers.lowerOpacity
                }
                Picture {
                    id: upperPicture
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
                id: atmospherePass
                objectName: "atmosphereMaterial"
                anchors.fill: parent
                readonly property var artworkMask: layers.artworkMask
                readonly property var materialMask: layers.materialMask
                readonly property var band: layers.band
                readonly property bool showsArtwork: artworkMask.kind !== 1 && (lowerFade > 0 || upperFade > 0)
                readonly property bool showsMaterial: materialMask.kind !== 1
                readonly property bool showsBand: band.present && band.visible
                visible: showsArtwork || showsMaterial || showsBand
                // Without hero media below it, the pass lays the page colour under itself and draws
                // opaque, so the page colour is not blended in a second time.
                blending: root.heroMedia !== null
                property real itemHeight: height
                // The first row any mask shows.
                property real firstRow: Math.min(showsArtwork ? (artworkMask.kind === 2 ? artworkMask.from : 0) : 1,
                                                 showsMaterial ? (materialMask.kind === 2 ? materialMask.from : 0) : 1,
                                                 showsBand ? band.start : 1)
                // The hero media's bottom edge, a fraction of the atmosphere. Below it the pass lies over the
                // page colour alone: there the second pass draws the same rows opaque with the page colour
                // laid in, so those rows are neither filled twice nor blended over each video frame.
                readonly property real mediaEndRow: Math.max(0, (layers.heroMediaY + root.state.heroHeight + root.topInset) / Math.max(1, layers.atmosphereHeight))
                readonly property bool splits: blending && visible && mediaEndRow < 1
                property real lastRow: splits ? Math.max(firstRow, mediaEndRow) : 1
                property Item rows: atmosphereRows
                property Item lowerSource: lowerPicture
                property Item upperSource: upperPicture
                property rect lowerRect: lowerPicture.unitFrame
                property rect upperRect: upperPicture.unitFrame
                property real lowerFade: lowerPicture.shownFade
                property real upperFade: upperPicture.shownFade
                property vector4d underColor: blending ? Qt.vector4d(0, 0, 0, 0) : baseColor
                // `over` at overAlpha laid on `base` at baseAlpha, premultiplied, times `opacity`.
                function layered(base, baseAlpha, over, overAlpha, opacity) {
                    const k = 1 - overAlpha
                    return Qt.vector4d((over.r * overAlpha + base.r * baseAlpha * k) * opacity, (over.g * overAlpha + base.g * baseAlpha * k) * opacity,
                                       (over.b * overAlpha + base.b * baseAlpha * k) * opacity, (overAlpha + baseAlpha * k) * opacity)
                }
                // The material's tint over its base colour, at the material's opacity.
                property vector4d materialColor: layered(material.color, material.color.a * root.materialPassThrough, layers.backgroundColor,
                                                         layers.tintOpacity, layers.materialOpacity)
                // The band: black at the boundary tint over the material's base colour.
                property vector4d bandColor: layered(material.color, material.color.a * root.materialPassThrough, Qt.rgba(0, 0, 0, 1),
                                                     layers.boundaryTintOpacity, 1)
                property vector4d baseColor: Qt.vector4d(layers.backgroundColor.r, layers.backgroundColor.g, layers.backgroundColor.b, 1)
                // Only the pictures that show are sampled: two during a cross-fade, else the lower one or none.
                readonly property int pictureCount: !showsArtwork ? 0 : upperFade > 0 ? 2 : 1
                vertexShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/atmosphereArtwork.vert.qsb"
                fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/atmosphereArtwork" + pictureCount + (blending ? 1 : 0) + ".frag.qsb"
            }
            // The rows below the hero media, opaque (see `splits`).
            ShaderEffect {
                id: atmosphereLowerPass
                objectName: "atmosphereLowerMaterial"
                anchors.fill: parent
                visible: atmospherePass.splits
                blending: false
                property real itemHeight: height
                property real firstRow: atmospherePass.lastRow
                property real lastRow: 1
                property Item rows: atmosphereOpaqueRows
                property Item lowerSource: lowerPicture
                property Item upperSource: upperPicture
                property rect lowerRect: atmospherePass.lowerRect
                property rect upperRect: atmospherePass.upperRect
                property real lowerFade: atmospherePass.lowerFade
                property real upperFade: atmospherePass.upperFade
                property vector4d underColor: atmospherePass.baseColor
                vertexShader: atmospherePass.vertexShader
                fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/atmosphereArtwork" + atmospherePass.pictureCount + "0.frag.qsb"
            }
            // Each pixel row's masks, material and band, for the passes.
            AtmosphereRows {
                id: atmosphereRows
                anchors.fill: parent
                visible: false
                layers: layers
                materialColor: atmospherePass.materialColor
                bandColor: atmospherePass.bandColor
                baseColor: atmospherePass.baseColor
                opaque: !atmospherePass.blending
            }
            AtmosphereRows {
                id: atmosphereOpaqueRows
                anchors.fill: parent
                visible: false
                // Made only while the lower pass draws.
                layers: atmospherePass.splits ? layers : null
                materialColor: atmospherePass.materialColor
                bandColor: atmospherePass.bandColor
                baseColor: atmospherePass.baseColor
                opaque: true
            }
        }
    }
}
