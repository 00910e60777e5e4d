import QtQuick
import QtQuick.Controls

// A split view whose divider takes no space: the panes meet edge to edge and the handle is 0 wide.
SplitView {
    id: root

    readonly property real dividerThickness: 0

    handle: Item {
        objectName: "dividerlessHandle"
        implicitWidth: 0
        implicitHeight: 0
    }
}
