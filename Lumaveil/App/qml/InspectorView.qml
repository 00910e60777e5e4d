// The editor's inspector pane: the shared editor, no error, publishing offered.
import QtQuick
import Tovrani.Core
import Lumaveil.Editor

Item {
    id: inspector
    objectName: "inspectorView"
    // The height of the window's title bar over the pane.
    readonly property real topInset: SafeArea.top
    property bool allowsPublishing: true

    // The pane's divider and background run the window's height; its controls start below the title bar.
    EditorInspectorView {
        anchors.fill: parent
        anchors.topMargin: inspector.topInset
        allowsPublishing: parent.allowsPublishing
    }
}
