import QtQuick
import QtQuick.Controls

// One pane of a split navigation: the route's page, filling the pane.
Item {
    id: pane
    objectName: "splitPane"

    required property Item page
    required property real minimumThickness
    // Negative: no maximum.
    required property real maximumThickness

    SplitView.minimumWidth: minimumThickness
    SplitView.maximumWidth: maximumThickness >= 0 ? maximumThickness : Number.POSITIVE_INFINITY
    SplitView.preferredWidth: maximumThickness >= 0 ? maximumThickness : -1
    implicitWidth: minimumThickness
    clip: true

    Component.onCompleted: {
        page.parent = pane
        page.anchors.fill = pane
    }
}
