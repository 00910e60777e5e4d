import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// The source facts beside the lumaveil's: resolution, frame rate, bit rate, codec, audio, duration.
ColumnLayout {
    id: table
    required property EditorAssetViewModel model
    objectName: "editorInfoTable"
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Repeater {
            model: [qsTr("Source"), qsTr("Target")]
            Text {
                required property string modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: modelData
                font.pointSize: 10
                font.weight: Font.Medium
                color: Theme.secondaryLabelColor
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        // Over the count, reading the rows by index: the rows stay while their texts change (the list is
        // replaced on every change), so the audio row can animate its change.
        Repeater {
            model: table.model.infoRows.length
            RowLayout {
                id: row
                required property int index
                readonly property var cells: table.model.infoRows[index] || ({})
                objectName: "editorInfoRow" + index
                Layout.fillWidth: true
                EditorDetailItem {
                    objectName: "editorInfoSource" + row.index
                    icon: row.cells.symbol || ""
                    value: row.cells.source || ""
                }
                EditorDetailItem {
                    objectName: "editorInfoTarget" + row.index
                    icon: row.cells.symbol || ""
                    value: row.cells.target || ""
                    // The audio row ("Audio" / "Muted") eases between its values.
                    crossfades: row.cells.symbol === "speaker.wave.2"
                }
            }
        }
    }
}
