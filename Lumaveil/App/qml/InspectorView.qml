// The editor's inspector pane.
import QtQuick

Item {
    objectName: "inspectorView"
    // The editor's metadata pane: publishing offered, creation always allowed.
    property bool allowsPublishing: true
}
