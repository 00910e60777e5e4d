import QtQuick

// One page of a paged hero layer: the page content at exactly the carousel's size, with a strip of
// `horizontalBleed` on each side (left empty: the platform's background extension has no counterpart
// here), clipped to the whole. Place it `horizontalBleed` to the left of the area it covers.
Item {
    id: root

    property Component content
    // Read by the content as parent.modelItem.
    property var modelItem
    property size pageSize: Qt.size(0, 0)
    property real horizontalBleed: 0
    readonly property Item contentItem: loader.item

    width: pageSize.width + 2 * horizontalBleed
    height: pageSize.height
    clip: true

    Loader {
        id: loader
        objectName: "pageContent"
        x: root.horizontalBleed
        width: root.pageSize.width
        height: root.pageSize.height
        sourceComponent: root.content
        readonly property var modelItem: root.modelItem
    }
}
