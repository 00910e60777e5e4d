import QtQuick
import QtQuick.Controls
import Lumaveil.UI
import Tovrani.Core

// A container whose hovered card is drawn again above it, lifted, while the card itself is hidden.
// Cards inside mark themselves with `CardPromotionSource.id` / `.payload`. `promotedContent` draws one
// copy; its item reads `parent.payload`, `parent.hoverLocation` (in the card, or undefined),
// `parent.transformIsActive` and `parent.promotionId`, and is given the card's size and place. A copy's
// item is reused for later copies (its payload changes).
// `contextMenu(payload)` returns [{ title, action }]; a non-empty list opens a menu. Taps arrive as
// `tapped(payload)`.
CardPromotionHostCore {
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
        objectName: "cardPromotionCopies"
        anchors.fill: parent
        z: 1000
        visible: !root.isHostRemoved

        Repeater {
            model: root.isHostRemoved ? null : root.renderedModel
            delegate: Loader {
                required property string promotionId
                required property var payload
                required property rect frame
                required property var hoverLocation
                required property bool transformIsActive
                required property bool present
                required property int renderIndex
                objectName: present ? "cardPromotionCopy-" + promotionId : ""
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

    ThemedMenu {
        id: menu
        objectName: "cardPromotionMenu"
        property var entries: []
        Repeater {
            model: menu.entries
            ThemedMenuItem {
                required property var modelData
                text: String(modelData.title).replace(/&/g, "&&")
                onTriggered: if (typeof modelData.action === "function") modelData.action()
            }
        }
    }

    onMenuRequested: (entries, point) => {
        menu.entries = entries
        menu.popup(root, point.x, point.y)
    }
}
