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
        Repeater {
            model: table.model.infoRows
            RowLayout {
                id: row
                required property var modelData
                required property int index
                objectName: "editorInfoRow" + index
                Layout.fillWidth: true
                EditorDetailItem {
                    objectName: "editorInfoSource" + row.index
                    icon: row.modelData.symbol
                    value: row.modelData.source
                }
                EditorDetailItem {
                    objectName: "editorInfoTarget" + row.index
                    icon: row.modelData.symbol
                    value: row.modelData.target
                }
            }
        }
    }
}
