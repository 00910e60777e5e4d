import QtQuick
import Tovrani.Core

// A card's soft shadow, as BoxShadow draws it around a rounded rectangle filling the parent, at a
// fraction of its cost per frame. One small BoxShadow is drawn once into textures; each frame draws only
// the ring around the card: the four corners and, stretched along the sides, one-pixel slices of the
// straight edges. The cards sit beside the playing preview, and every video frame redraws the window: a
// full-size BoxShadow costs its whole area in shading and blending each time, about a core of software
// rendering for the pane's three cards.
Item {
    id: root

    property color color: Theme.shadowColor
    // The blur radius and the card's corner radius.
    property real radius: 8
    property real cornerRadius: 16

    // How far the shadow reaches outside the card (BoxShadow's margin), how far a corner's curve and blur
    // reach inside and along the sides, and how far a straight edge's anti-aliasing reaches inside.
    readonly property real margin: 3 * radius
    readonly property real cornerReach: Math.ceil(cornerRadius + radius) + 2
    readonly property real edgeReach: 2
    readonly property real modelSize: 2 * cornerReach + 2

    visible: radius > 0
    // A card too small for the ring (never one of the pane's) falls back to the full BoxShadow.
    readonly property bool isRing: width >= 2 * cornerReach && height >= 2 * cornerReach

    Loader {
        active: !root.isRing
        anchors.fill: parent
        sourceComponent: BoxShadow {
            color: root.color
            radius: root.radius
            shape: Component { Rectangle { anchors.fill: parent; radius: root.cornerRadius } }
        }
    }

    // The model card: its straight edges start past the corners' reach, so the middle row and column
    // are the plain edge profile.
    Item {
        id: modelCard
        width: root.modelSize
        height: root.modelSize
        visible: false
        BoxShadow {
            anchors.fill: parent
            color: root.color
            radius: root.radius
            shape: Component { Rectangle { anchors.fill: parent; radius: root.cornerRadius } }
        }
    }

    component Piece: ShaderEffectSource {
        visible: root.isRing
        sourceItem: modelCard
        smooth: true
        live: true
    }

    readonly property real cornerSize: margin + cornerReach
    readonly property real edgeSize: margin + edgeReach
    readonly property real middle: cornerReach + 1
    readonly property real far: modelSize - cornerReach

    // Corners.
    Piece {
        x: -root.margin; y: -root.margin; width: root.cornerSize; height: root.cornerSize
        sourceRect: Qt.rect(-root.margin, -root.margin, root.cornerSize, root.cornerSize)
    }
    Piece {
        x: root.width - root.cornerReach; y: -root.margin; width: root.cornerSize; height: root.cornerSize
        sourceRect: Qt.rect(root.far, -root.margin, root.cornerSize, root.cornerSize)
    }
    Piece {
        x: -root.margin; y: root.height - root.cornerReach; width: root.cornerSize; height: root.cornerSize
        sourceRect: Qt.rect(-root.margin, root.far, root.cornerSize, root.cornerSize)
    }
    Piece {
        x: root.width - root.cornerReach; y: root.height - root.cornerReach; width: root.cornerSize; height: root.cornerSize
        sourceRect: Qt.rect(root.far, root.far, root.cornerSize, root.cornerSize)
    }
    // Edges: top, bottom, left, right.
    Piece {
        x: root.cornerReach; y: -root.margin; width: root.width - 2 * root.cornerReach; height: root.edgeSize
        sourceRect: Qt.rect(root.middle, -root.margin, 1, root.edgeSize)
    }
    Piece {
        x: root.cornerReach; y: root.height - root.edgeReach; width: root.width - 2 * root.cornerReach; height: root.edgeSize
        sourceRect: Qt.rect(root.middle, root.modelSize - root.edgeReach, 1, root.edgeSize)
    }
    Piece {
        x: -root.margin; y: root.cornerReach; width: root.edgeSize; height: root.height - 2 * root.cornerReach
        sourceRect: Qt.rect(-root.margin, root.middle, root.edgeSize, 1)
    }
    Piece {
        x: root.width - root.edgeReach; y: root.cornerReach; width: root.edgeSize; height: root.height - 2 * root.cornerReach
        sourceRect: Qt.rect(root.modelSize - root.edgeReach, root.middle, root.edgeSize, 1)
    }
}
