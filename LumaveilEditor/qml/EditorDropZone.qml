import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import QtQuick.Window
import Tovrani.Core
import Lumaveil.Editor

// The asset pane's empty state: a dashed card inviting a drop or a browse; while an acceptable drag
// hovers it turns blue and shows only the filled symbol and "Drop Video Here". After a Create, below
// the card: where the lumaveil was saved, and the way there.
Item {
    id: zone
    required property EditorAssetViewModel model
    // Opens the Library; the notice of a saved lumaveil offers it when set.
    property var showLibrary: null
    property bool isDragOver: false
    objectName: "editorDropZone"

    readonly property color accent: "#0a84ff"

    Rectangle {
        objectName: "editorDropZoneWash"
        anchors.fill: parent
        color: zone.isDragOver ? Qt.rgba(0.04, 0.52, 1.0, 0.05) : "transparent"
        Behavior on color { EditorColorEase {} }
    }

    DropArea {
        objectName: "editorDropZoneTarget"
        anchors.fill: parent
        onEntered: drag => {
            const offered = drag.hasUrls && zone.model.offersVideo(drag.urls)
            if (!offered) {
                drag.accepted = false
                return
            }
            zone.isDragOver = true
        }
        onExited: zone.isDragOver = false
        onDropped: drop => {
            zone.isDragOver = false
            if (drop.hasUrls && zone.model.acceptDrop(drop.urls))
                drop.accept(Qt.CopyAction)
            else
                drop.accepted = false
        }
    }

    Item {
        id: card
        objectName: "editorDropCard"
        anchors.centerIn: parent
        width: 380
        height: 280

        Shape {
            id: border
            objectName: "editorDropBorder"
            anchors.fill: parent
            antialiasing: true
            layer.enabled: true
            layer.samples: 4
            readonly property real r: 16
            readonly property real w: card.width - 2
            readonly property real h: card.height - 2
            ShapePath {
                strokeWidth: 2
                strokeColor: zone.isDragOver ? zone.accent : Theme.separatorColor
                fillColor: "transparent"
                strokeStyle: zone.isDragOver ? ShapePath.SolidLine : ShapePath.DashLine
                dashPattern: [4, 2]
                capStyle: ShapePath.FlatCap
                joinStyle: ShapePath.MiterJoin
                miterLimit: 10
                startX: 1 + border.r; startY: 1
                PathLine { x: 1 + border.w - border.r; y: 1 }
                PathArc { x: 1 + border.w; y: 1 + border.r; radiusX: border.r; radiusY: border.r }
                PathLine { x: 1 + border.w; y: 1 + border.h - border.r }
                PathArc { x: 1 + border.w - border.r; y: 1 + border.h; radiusX: border.r; radiusY: border.r }
                PathLine { x: 1 + border.r; y: 1 + border.h }
                PathArc { x: 1; y: 1 + border.h - border.r; radiusX: border.r; radiusY: border.r }
                PathLine { x: 1; y: 1 + border.r }
                PathArc { x: 1 + border.r; y: 1; radiusX: border.r; radiusY: border.r }
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 30
            spacing: 20

            Item { Layout.fillHeight: true }
            SymbolImage {
                objectName: "editorDropSymbol"
                Layout.alignment: Qt.AlignHCenter
                name: zone.isDragOver ? "video.fill" : "video.badge.plus"
                size: 48
                color: zone.isDragOver ? zone.accent : Theme.secondaryLabelColor
                scale: zone.isDragOver ? 1.1 : 1.0
                Behavior on scale { EditorEase {} }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                Text {
                    objectName: "editorDropTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: zone.isDragOver ? qsTr("Drop Video Here") : qsTr("No Video Loaded")
                    font.family: Theme.title3Font.family
                    font.pointSize: Theme.title3Font.pointSize
                    font.weight: Font.Medium
                    color: zone.isDragOver ? zone.accent : Theme.labelColor
                }
                Text {
                    objectName: "editorDropHint"
                    Layout.alignment: Qt.AlignHCenter
                    visible: !zone.isDragOver
                    text: qsTr("Drag and drop a video file here")
                    font: Theme.subheadlineFont
                    color: Theme.secondaryLabelColor
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            RowLayout {
                objectName: "editorDropDivider"
                visible: !zone.isDragOver
                Layout.fillWidth: true
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.secondaryLabelColor; opacity: 0.3 }
                Text {
                    text: qsTr("or")
                    font: Theme.captionFont
                    color: Theme.secondaryLabelColor
                    leftPadding: 8
                    rightPadding: 8
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.secondaryLabelColor; opacity: 0.3 }
            }
            Button {
                objectName: "editorBrowseForVideoButton"
                visible: !zone.isDragOver
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Browse for Video")
                icon.source: IconRegistry.url("folder")
                highlighted: true
                onClicked: zone.model.browse()
                FocusRing {}
            }
            Item { Layout.fillHeight: true }
        }
    }

    ColumnLayout {
        objectName: "editorSavedNotice"
        anchors.top: card.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(card.width, zone.width - 40)
        visible: zone.model.lastCreatedTitle.length > 0 && !zone.isDragOver
        spacing: 10

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            spacing: 6
            SymbolImage {
                name: "checkmark.circle.fill"
                size: 14
                color: "#34c759"
            }
            Text {
                objectName: "editorSavedText"
                Layout.fillWidth: true
                text: zone.model.lastCreatedNotice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: Theme.subheadlineFont
                color: Theme.labelColor
            }
        }
        Button {
            id: showLibraryButton
            objectName: "editorShowInLibraryButton"
            Layout.alignment: Qt.AlignHCenter
            visible: typeof zone.showLibrary === "function"
            text: qsTr("Show in Library")
            icon.source: IconRegistry.url("play.rectangle.on.rectangle")
            onClicked: zone.showLibrary(zone.model.lastCreatedIdentifier)
            FocusRing {}
        }
    }

    // Create ran from the keyboard on a button that is gone now: the way to the Library takes the focus.
    function focusShowLibraryIfLost() {
        if (!showLibraryButton.visible || !showLibraryButton.parent.visible)
            return
        const focused = Window.activeFocusItem
        if (!focused || !focused.visible || !focused.enabled || !focused.activeFocusOnTab)
            showLibraryButton.forceActiveFocus(Qt.TabFocusReason)
    }
    Component.onCompleted: Qt.callLater(focusShowLibraryIfLost)
}
