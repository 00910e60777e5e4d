// The editor's inspector pane: the shared editor, no error, publishing offered.
import QtQuick
import Lumaveil.Editor

Item {
    objectName: "inspectorView"
    property bool allowsPublishing: true

    EditorInspectorView {
        anchors.fill: parent
        allowsPublishing: parent.allowsPublishing
    }
}
