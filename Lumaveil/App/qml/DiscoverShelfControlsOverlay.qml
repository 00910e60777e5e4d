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

    Repeater {
        model: root.controlsState.visibleSources
        delegate: Item {
            id: pair
            required property var modelData
            objectName: "discoverShelfArrows_" + modelData.sectionID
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
                onClicked: root.navigate(pair.modelData.sectionID, -1)
            }
            CarouselNavButton {
                objectName: "discoverShelfRightArrow"
                visible: pair.modelData.showsRight
                pointsRight: true
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                transformOrigin: Item.Right
                onClicked: root.navigate(pair.modelData.sectionID, 1)
            }
        }
    }
}
