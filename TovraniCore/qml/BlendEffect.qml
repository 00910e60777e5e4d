import QtQuick
import Tovrani.Core

// Draws `source` blended with `backdrop` (the content behind it, same size and place). The two items are
// captured as textures and hidden; this item shows the result.
ShaderEffect {
    id: root

    enum Mode { Normal = 0, Lighten = 1, Darken = 2, PlusLighter = 3, PlusDarker = 4 }

    required property Item sourceItem
    required property Item backdropItem
    property int mode: BlendEffect.Mode.PlusLighter

    property var source: ShaderEffectSource { sourceItem: root.sourceItem; hideSource: true }
    property var backdrop: ShaderEffectSource { sourceItem: root.backdropItem; hideSource: true }

    fragmentShader: "qrc:/qt-project.org/imports/Tovrani/Core/shaders/blend.frag.qsb"
}
