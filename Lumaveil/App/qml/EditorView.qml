// The editor page: the asset pane takes the free space, the 270-point inspector sits on the trailing side
// behind a divider. Both panes show the application's one editor.
import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor
import Lumaveil.App

RowLayout {
    id: editorPage
    objectName: "editorView"
    // The height of the window's title bar over the editor page.
    readonly property real topInset: SafeArea.top
    spacing: 0

    EditorAssetView {
        objectName: "editorAssetView"
        Layout.fillWidth: true
        Layout.fillHeight: true
        // Its toolbar row sits below the window's title bar.
        Layout.topMargin: editorPage.topInset
        toolbarTrailingInset: 270
        showLibrary: function(identifier) { AppShell.router.showInLibrary(identifier) }
    }

    InspectorView {
        objectName: "editorInspector"
        Layout.preferredWidth: 270
        Layout.minimumWidth: 270
        Layout.maximumWidth: 270
        Layout.fillHeight: true
        Accessible.role: Accessible.Grouping
        Accessible.name: "Inspector"

        Rectangle {
            objectName: "inspectorDivider"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: Theme.separatorColor
            enabled: false
        }
    }
}
