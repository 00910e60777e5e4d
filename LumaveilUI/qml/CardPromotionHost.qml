import QtQuick
import Lumaveil.UI

// The frame-based promotion host. Cards inside mark themselves with `CardPromotionFrameSource.id` (and
// `.isPromoted`, usually bound to `promotedIDs`); the card under the pointer becomes `activeID` and
// `promotedContent` draws its copy. The copy's item is given the card's size and place and reads
// `parent.promotionId`, `parent.frame` (the card's frame in the host), `parent.hoverLocation` (in the
// card, or undefined) and `parent.transformIsActive` (false when a copy appears or starts to leave, true
// one turn after it appears). A copy that loses the pointer stays 260 ms at its last location, then goes;
// its item is reused for later copies.
CardPromotionHostLayer {
    id: root

    property Component promotedContent
    default property alias content: contentHolder.data
    readonly property alias copies: copyLayer

    implicitWidth: contentHolder.childrenRect.width
    implicitHeight: contentHolder.childrenRect.height

    Item {
        id: contentHolder
        anchors.fill: parent
    }

    Item {
        id: copyLayer
        objectName: "cardPromotionFrameCopies"
        anchors.fill: parent
        z: 1000
        visible: !root.isHostRemoved

        Repeater {
            model: root.isHostRemoved ? null : root.renderedModel
            delegate: Loader {
                required property string promotionId
                required property rect frame
                required property var hoverLocation
                required property bool transformIsActive
                required property bool present
                required property int renderIndex
                objectName: present ? "cardPromotionFrameCopy-" + promotionId : ""
                x: frame.x
                y: frame.y
                width: frame.width
                height: frame.height
                z: renderIndex
                visible: present
                enabled: root.allowsHitTesting && present
                sourceComponent: root.promotedContent
            }
        }
    }
}
