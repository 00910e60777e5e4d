import QtQuick
import QtQuick.Controls

// The split view of a split navigation controller; its panes are SplitPane items.
SplitView {
    objectName: "splitView"
    orientation: Qt.Horizontal
}
