// The arrows of the hovered shelf, drawn above the page in the interaction host's coordinates.
import QtQuick
import Lumaveil.UI
import Lumaveil.App

Item {
    id: root
    objectName: "discoverShelfControlsOverlay"

    required property DiscoverShelfControlsState controlsState
    signal navigate(string sectionID, int step)
    signal exclusionFramesChange(var frames)

    readonly property var exclusionFrames: controlsState.exclusionFrames
    onExclusionFramesChanged: exclusionFramesChange(exclusionFrames)
    Component.onCompleted: exclusionFramesChange(exclusionFrames)
    Component.onDestruction: exclusionFramesChange([])

    // One shelf's pair of arrows at its frame; each arrow scales from its outer edge.
    component ArrowPair: Item {
        id: pair
        required property var modelData
        property real arrowScale: 1
        x: modelData.x
        y: modelData.y
        width: modelData.width
        height: modelData.height

        CarouselNavButton {
            objectName: "discoverShelfLeftArrow"
            visible: pair.modelData.showsLeft
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            transformOrigin: Item.Left
            scale: pair.arrowScale
            onClicked: root.navigate(pair.modelData.sectionID, -1)
        }
        CarouselNavButton {
            objectName: "discoverShelfRightArrow"
            visible: pair.modelData.showsRight
            pointsRight: true
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            transformOrigin: Item.Right
            scale: pair.arrowScale
            onClicked: root.navigate(pair.modelData.sectionID, 1)
        }
    }

    // Arrows come and go with the hover at once.
    Repeater {
        model: root.controlsState.visibleSources
        delegate: ArrowPair {
            objectName: "discoverShelfArrows_" + modelData.sectionID
        }
    }

    // Arrows a removal took away (the page began to scroll) shrink to 0.85 towards their edge and fade
    // out over 0.12 s; they take no clicks meanwhile.
    Repeater {
        model: root.controlsState.leavingSources
        delegate: ArrowPair {
            id: leaving
            objectName: "discoverShelfLeavingArrows_" + modelData.sectionID
            enabled: false
            property real progress: 0
            opacity: 1 - progress
            visible: progress < 1
            arrowScale: 1 - 0.15 * progress
            Component.onCompleted: fadeOut.start()
            NumberAnimation {
                id: fadeOut
                target: leaving
                property: "progress"
                from: 0
                to: 1
                duration: 120
                easing.type: Easing.OutQuad
            }
        }
    }
}
