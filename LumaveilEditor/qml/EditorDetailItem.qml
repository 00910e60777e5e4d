import QtQuick
import QtQuick.Layouts
import Tovrani.Core

// One cell of the information table: a blue symbol and a one-line value. With `crossfades`, a new value
// fades in over the old one.
RowLayout {
    id: item
    property string icon
    property string value
    property bool crossfades: false
    Layout.fillWidth: true
    Layout.preferredWidth: 1
    spacing: 6

    // The value shown before the last change (what fades out).
    property string shownValue: value
    onValueChanged: {
        if (crossfades && shownValue !== value) {
            previousText.text = shownValue
            crossfade.restart()
        }
        shownValue = value
    }

    Item {
        implicitWidth: 12
        implicitHeight: 12
        SymbolImage { anchors.centerIn: parent; name: item.icon; size: 11; color: "#0a84ff" }
    }
    Item {
        Layout.fillWidth: true
        implicitHeight: valueText.implicitHeight
        Text {
            id: valueText
            objectName: "editorDetailValue"
            width: parent.width
            text: item.value
            textFormat: Text.PlainText
            font.pointSize: 11
            font.weight: Font.Medium
            color: Theme.labelColor
            // A narrow pane shrinks the value before it cuts it ("1920×1080", not "1920×1…").
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 8
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: previousText
            objectName: "editorDetailPreviousValue"
            width: parent.width
            opacity: 0
            visible: opacity > 0
            textFormat: Text.PlainText
            font: valueText.font
            color: valueText.color
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 8
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    ParallelAnimation {
        id: crossfade
        objectName: "editorDetailCrossfade"
        EditorEase { target: valueText; property: "opacity"; from: 0; to: 1 }
        EditorEase { target: previousText; property: "opacity"; from: 1; to: 0 }
    }
}
