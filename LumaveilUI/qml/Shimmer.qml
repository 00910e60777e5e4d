import QtQuick
import Lumaveil.UI
import Tovrani.Core

// The loading-placeholder sweep over its content (the children). Inactive, the content is shown as it is:
// no layer, no gradient, no animation; activating it again starts a new sweep from the initial geometry.
//     Shimmer { active: loading; bandWidth: 0.75; Rectangle { anchors.fill: parent; … } }
Item {
    id: root

    default property alias content: contentItem.data
    property bool active: true
    // ShimmerState.Mask shows the content where the gradient is opaque; Overlay lays the gradient over it
    // (with overlayBlendMode, a BlendEffect mode); Background puts it behind.
    property int mode: ShimmerState.Mask
    property int overlayBlendMode: BlendEffect.Mode.Normal
    property real bandWidth: 0.3
    // Stops of the gradient from its start point to its end point; the shared default unless set.
    property Gradient gradient: defaultGradient
    property int duration: 1500
    property int delay: 250
    // Every second pass runs backwards.
    property bool bounce: false
    readonly property alias shimmerState: shimmer

    implicitWidth: contentItem.childrenRect.width
    implicitHeight: contentItem.childrenRect.height

    ShimmerState {
        id: shimmer
        bandWidth: root.bandWidth
        rightToLeft: root.LayoutMirroring.enabled
    }

    Gradient {
        id: defaultGradient
        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.3) }
        GradientStop { position: 0.5; color: "black" }
        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.3) }
    }

    // The stops drawn into one column, which the shader reads by position along the sweep.
    Rectangle {
        id: gradientRow
        width: 1
        height: 256
        visible: false
        gradient: root.gradient
    }
    ShaderEffectSource {
        id: gradientTexture
        sourceItem: root.active ? gradientRow : null
        live: true
        hideSource: true
        visible: false
        width: 1
        height: 256
    }

    component GradientPaint: ShaderEffect {
        property var source: gradientTexture
        property var gradientSource: gradientTexture
        property point startPoint: shimmer.startPoint
        property point endPoint: shimmer.endPoint
        property size itemSize: Qt.size(width, height)
        property int mode: 1
        fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/shimmer.frag.qsb"
    }

    Loader {
        objectName: "shimmerBackground"
        anchors.fill: parent
        active: root.active && root.mode === ShimmerState.Background
        sourceComponent: GradientPaint {}
    }

    Item {
        id: contentItem
        anchors.fill: parent
        layer.enabled: root.active && root.mode === ShimmerState.Mask
        layer.effect: ShaderEffect {
            objectName: "shimmerMask"
            property var gradientSource: gradientTexture
            property point startPoint: shimmer.startPoint
            property point endPoint: shimmer.endPoint
            property size itemSize: Qt.size(width, height)
            property int mode: 0
            fragmentShader: "qrc:/qt-project.org/imports/Lumaveil/UI/shaders/shimmer.frag.qsb"
        }
    }

    Loader {
        objectName: "shimmerOverlay"
        anchors.fill: parent
        active: root.active && root.mode === ShimmerState.Overlay
        sourceComponent: root.overlayBlendMode === BlendEffect.Mode.Normal ? plainOverlay : blendedOverlay
    }
    Component { id: plainOverlay; GradientPaint {} }
    Component {
        id: blendedOverlay
        Item {
            GradientPaint { id: paint; anchors.fill: parent }
            BlendEffect {
                anchors.fill: parent
                sourceItem: paint
                backdropItem: contentItem
                mode: root.overlayBlendMode
            }
        }
    }

    // The sweep starts on the turn after the shimmer is shown (or activated), from the initial geometry.
    function restart() {
        sweep.stop()
        shimmer.phase = 0
        if (root.active)
            Qt.callLater(function () { if (root.active) sweep.start() })
    }
    onActiveChanged: restart()
    onBounceChanged: restart()
    Component.onCompleted: restart()

    SequentialAnimation {
        id: sweep
        loops: Animation.Infinite
        PauseAnimation { duration: root.delay }
        NumberAnimation { target: shimmer; property: "phase"; from: 0; to: 1; duration: root.duration; easing.type: Easing.Linear }
        PauseAnimation { duration: root.bounce ? root.delay : 0 }
        NumberAnimation { target: shimmer; property: "phase"; from: 1; to: 0; duration: root.bounce ? root.duration : 0; easing.type: Easing.Linear }
    }
}
