import QtQuick
import Lumaveil.UI

// Draws `content` over the contents at the frame of the frame source (`CardPromotionFrameSource.id`)
// whose id is `activeID`; nothing while `activeID` is empty or no card inside has it. The drawn item is
// given that frame as its size and place and reads it as `parent.frame`; it takes pointer events only
// when `allowsHitTesting` is true.
CardPromotionOverlayCore {
    id: root

    property Component content
    default property alias contents: contentHolder.data

    implicitWidth: contentHolder.childrenRect.width
    implicitHeight: contentHolder.childrenRect.height

    Item {
        id: contentHolder
        anchors.fill: parent
    }

    Loader {
        readonly property rect frame: root.activeFrame
        objectName: "cardPromotionOverlayContent"
        x: frame.x
        y: frame.y
        width: frame.width
        height: frame.height
        z: 1000
        active: root.hasActiveFrame
        visible: active
        enabled: root.allowsHitTesting
        sourceComponent: root.content
    }
}
