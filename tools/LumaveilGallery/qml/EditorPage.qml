import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// Lumaveil.Editor: the editor page's two panes with no video loaded (the asset pane's drop zone and
// toolbar, the inspector), and the smaller parts: toolbar buttons, information cells and the warning
// banner.
Rectangle {
    id: root
    objectName: "editorGalleryPage"

    color: Theme.underPageBackgroundColor

    RowLayout {
        anchors.fill: parent
        spacing: 0

        EditorAssetView {
            objectName: "galleryEditorAssetPane"
            Layout.fillWidth: true
            Layout.minimumWidth: 560
            Layout.fillHeight: true
        }

        Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.separatorColor }

        EditorInspectorView {
            objectName: "galleryEditorInspector"
            Layout.preferredWidth: 270
            Layout.fillHeight: true
        }

        Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.separatorColor }

        ColumnLayout {
            objectName: "galleryEditorParts"
            Layout.preferredWidth: 300
            Layout.maximumWidth: 300
            Layout.fillHeight: true
            Layout.margins: 20
            spacing: 16

            Text { text: "Toolbar buttons"; font: Theme.headlineFont; color: Theme.labelColor }
            Row {
                spacing: 4
                EditorToolbarButton { title: "Browse"; symbol: "folder" }
                EditorToolbarButton { title: "Trim"; symbol: "scissors" }
                EditorToolbarButton { title: "Undo Changes"; symbol: "arrow.counterclockwise" }
                EditorToolbarButton { title: "Audio: ON"; symbol: "speaker.wave.2.fill" }
                EditorToolbarButton { title: "Audio: OFF"; symbol: "speaker.slash.fill"; enabled: false }
            }

            Text { text: "Information cells"; font: Theme.headlineFont; color: Theme.labelColor }
            GridLayout {
                objectName: "galleryEditorCells"
                Layout.fillWidth: true
                columns: 2
                EditorDetailItem { icon: "viewfinder"; value: "3840×2160" }
                EditorDetailItem { icon: "viewfinder"; value: "3840×2160" }
                EditorDetailItem { icon: "speedometer"; value: "29.97 fps" }
                EditorDetailItem { icon: "speedometer"; value: "30.0 fps" }
                EditorDetailItem { icon: "gauge"; value: "48.2 Mbps" }
                EditorDetailItem { icon: "gauge"; value: "12.3 Mbps" }
                EditorDetailItem { icon: "speaker.wave.2"; value: "Audio" }
                EditorDetailItem { icon: "speaker.wave.2"; value: "Muted" }
            }

            Text { text: "Warning banner"; font: Theme.headlineFont; color: Theme.labelColor }
            CommunityWarningBanner {
                objectName: "galleryEditorBanner"
                Layout.fillWidth: true
                message: "Estimated file size (412 MB) exceeds the limit."
            }

            Item { Layout.fillHeight: true }
        }
    }
}
