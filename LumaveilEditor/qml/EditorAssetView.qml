import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// The editor's main pane: its toolbar (remove, browse, trim, undo, audio), then the drop zone while no
// video is loaded, else the player card above the video details and the quality and size settings.
// A video dropped anywhere on the pane is loaded; nothing reacts while the editor creates.
Item {
    id: pane
    objectName: "editorAssetView"
    // The engine; the application's editor when left empty.
    property alias editor: assetModel.editor
    property var cancelCallback: function() {}
    property real toolbarTrailingInset: 0
    // Opens the Library, where a created lumaveil is kept; without it the pane offers no way there.
    property var showLibrary: null
    readonly property EditorAssetViewModel model: assetModel
    readonly property string title: qsTr("Editor")
    readonly property string subtitle: assetModel.filename

    EditorAssetViewModel { id: assetModel }

    // Trimming was last asked for from the keyboard (the focused Trim button).
    property bool trimsFromKeys: false
    // When the trimming controls close with the keyboard focus, it goes back to the toolbar.
    function takeFocusAfterTrimming() {
        for (const button of [trimButton, undoButton, browseButton]) {
            if (button.enabled && button.visible) {
                button.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }

    enabled: !assetModel.isCreating

    // The pane-wide drop target: no hover feedback of its own.
    DropArea {
        objectName: "editorPaneDropTarget"
        anchors.fill: parent
        onEntered: drag => { drag.accepted = drag.hasUrls && assetModel.offersVideo(drag.urls) }
        onDropped: drop => {
            if (drop.hasUrls && assetModel.acceptDrop(drop.urls))
                drop.accept(Qt.CopyAction)
            else
                drop.accepted = false
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Toolbar: the page's title and file name, then the five buttons.
        RowLayout {
            objectName: "editorToolbar"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 12

            // The title and file name take the room left and give it up first (elided): whatever the
            // trim's progress says, the row never asks the pane for more than it has.
            ColumnLayout {
                objectName: "editorTitles"
                spacing: 0
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Text {
                    objectName: "editorTitle"
                    Layout.fillWidth: true
                    text: pane.title
                    font: Theme.headlineFont
                    color: Theme.labelColor
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "editorSubtitle"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    Layout.maximumWidth: 260
                    text: assetModel.filename
                    textFormat: Text.PlainText
                    font: Theme.captionFont
                    color: Theme.secondaryLabelColor
                    elide: Text.ElideMiddle
                }
            }
            // While a confirmed trim is applied (its key-frame re-encode takes a few seconds): how far it is.
            RowLayout {
                objectName: "editorTrimProgress"
                visible: assetModel.isTrimming
                spacing: 8
                Accessible.role: Accessible.ProgressBar
                Accessible.name: trimProgressText.text
                ProgressBar {
                    objectName: "editorTrimProgressBar"
                    Layout.preferredWidth: 100
                    from: 0; to: 1
                    value: assetModel.trimProgress
                    indeterminate: assetModel.trimProgress <= 0
                }
                // As wide as its widest text, so the buttons beside it stay put while the percentage counts.
                TextMetrics {
                    id: widestProgressText
                    font: Theme.captionFont
                    text: qsTr("Trimming… %1%").arg(100)
                }
                Text {
                    id: trimProgressText
                    objectName: "editorTrimProgressText"
                    Layout.preferredWidth: Math.ceil(widestProgressText.advanceWidth)
                    text: assetModel.trimProgress > 0
                        ? qsTr("Trimming… %1%").arg(Math.floor(assetModel.trimProgress * 100))
                        : qsTr("Trimming…")
                    font: Theme.captionFont
                    color: Theme.secondaryLabelColor
                }
            }
            Row {
                objectName: "editorToolbarButtons"
                spacing: 4
                Accessible.role: Accessible.ToolBar
                EditorToolbarButton {
                    objectName: "editorRemoveButton"
                    visible: assetModel.hasAsset
                    title: qsTr("Remove Video")
                    symbol: "xmark.circle"
                    onClicked: assetModel.removeVideo()
                }
                EditorToolbarButton {
                    id: browseButton
                    objectName: "editorBrowseButton"
                    title: qsTr("Browse")
                    symbol: "folder"
                    onClicked: assetModel.browse()
                }
                EditorToolbarButton {
                    id: trimButton
                    objectName: "trim"
                    title: qsTr("Trim")
                    symbol: "scissors"
                    enabled: assetModel.canBeginTrimming
                    onClicked: {
                        pane.trimsFromKeys = trimButton.showsFocus
                        assetModel.beginTrimming()
                    }
                }
                EditorToolbarButton {
                    id: undoButton
                    objectName: "undo"
                    title: qsTr("Undo Changes")
                    symbol: "arrow.counterclockwise"
                    enabled: assetModel.hasBeenTrimmed
                    onClicked: assetModel.undoChanges()
                }
                EditorToolbarButton {
                    objectName: assetModel.audioIdentity
                    title: assetModel.audioTitle
                    symbol: assetModel.audioSymbol
                    Accessible.description: qsTr("Toggle Audio")
                    ToolTip.text: qsTr("Toggle Audio")
                    enabled: assetModel.hasAudio
                    onClicked: assetModel.toggleAudio()
                }
            }
        }

        Loader {
            id: stateLoader
            objectName: "editorAssetState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: assetModel.hasAsset ? loadedState : emptyState
            opacity: 1
            onSourceComponentChanged: fadeIn.restart()
            EditorEase { id: fadeIn; target: stateLoader; property: "opacity"; from: 0; to: 1 }
        }
    }

    Component {
        id: emptyState
        EditorDropZone { model: assetModel; showLibrary: pane.showLibrary }
    }

    Component {
        id: loadedState
        ColumnLayout {
            objectName: "editorLoadedState"
            spacing: 20

            EditorPlayerCard {
                model: assetModel
                trimsFromKeys: pane.trimsFromKeys
                onTrimmingClosedWithFocus: Qt.callLater(pane.takeFocusAfterTrimming)
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 4
                Layout.minimumHeight: 160
            }

            RowLayout {
                objectName: "editorDetailsAndSettings"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 20
                spacing: 20

                EditorCard {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    implicitHeight: detailsColumn.implicitHeight + 28
                    ColumnLayout {
                        id: detailsColumn
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 10
                        EditorColumnHeader { symbol: "info.circle"; title: qsTr("Video Details") }
                        ColumnLayout {
                            objectName: "editorAnalyzing"
                            visible: !assetModel.isAnalyzed
                            Layout.alignment: Qt.AlignHCenter
                            BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: parent.visible; scale: 0.8 }
                            Text {
                                Layout.alignment: Qt.AlignHCenter
                                text: qsTr("Analyzing...")
                                font.pointSize: 10
                                color: Theme.secondaryLabelColor
                            }
                        }
                        ColumnLayout {
                            objectName: "editorAnalysisFailed"
                            visible: assetModel.isAnalyzed && assetModel.hasAnalysisError
                            Layout.alignment: Qt.AlignHCenter
                            spacing: 8
                            SymbolImage { Layout.alignment: Qt.AlignHCenter; name: "exclamationmark.triangle"; size: 16; color: "#ff9f0a" }
                            Text {
                                Layout.alignment: Qt.AlignHCenter
                                text: qsTr("Analysis Failed")
                                font.pointSize: 11
                                font.weight: Font.Medium
                                color: "#ff9f0a"
                            }
                            Text {
                                Layout.fillWidth: true
                                text: assetModel.analysisErrorText
                                textFormat: Text.PlainText
                                font.pointSize: 9
                                color: Theme.secondaryLabelColor
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                        EditorInfoTable {
                            visible: assetModel.isAnalyzed && !assetModel.hasAnalysisError
                            Layout.fillWidth: true
                            model: assetModel
                        }
                    }
                }

                EditorCard {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    implicitHeight: settingsColumn.implicitHeight + 28
                    ColumnLayout {
                        id: settingsColumn
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 10
                        EditorColumnHeader { symbol: "slider.horizontal.3"; title: qsTr("Settings") }
                        RowLayout {
                            Layout.fillWidth: true
                            Text { text: qsTr("Quality"); font.pointSize: 12; font.weight: Font.Medium; color: Theme.secondaryLabelColor }
                            Item { Layout.fillWidth: true }
                            Text {
                                objectName: "editorQualityText"
                                text: assetModel.qualityText
                                font.pointSize: 12
                                font.weight: Font.DemiBold
                                color: Theme.labelColor
                            }
                        }
                        // Only Tab gives it the keyboard focus (with its ring): a click or a drag leaves
                        // the arrow keys to whatever had them.
                        Slider {
                            objectName: "editorQualitySlider"
                            Layout.fillWidth: true
                            focusPolicy: Qt.TabFocus
                            from: 50
                            to: 100
                            stepSize: 5
                            snapMode: Slider.SnapAlways
                            value: assetModel.compressionPercentage
                            onMoved: assetModel.setQuality(value)
                            FocusRing { targetRadius: 6 }
                        }
                        ColumnLayout {
                            objectName: "editorSizeRows"
                            visible: assetModel.isAnalyzed
                            Layout.fillWidth: true
                            spacing: 4
                            RowLayout {
                                Layout.fillWidth: true
                                Text { text: qsTr("Current Size"); font.pointSize: 12; font.weight: Font.Medium; color: Theme.secondaryLabelColor }
                                Item { Layout.fillWidth: true }
                                Text {
                                    objectName: "editorCurrentSize"
                                    text: assetModel.currentSizeText
                                    font.pointSize: 12
                                    font.weight: Font.DemiBold
                                    color: Theme.labelColor
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                Text { text: qsTr("Estimated Size"); font.pointSize: 12; font.weight: Font.Medium; color: Theme.secondaryLabelColor }
                                Item { Layout.fillWidth: true }
                                Text {
                                    objectName: "editorEstimatedSize"
                                    text: assetModel.estimatedSizeText
                                    font.pointSize: 12
                                    font.weight: Font.DemiBold
                                    color: assetModel.showsSizeWarning ? Theme.redColor : Theme.labelColor
                                }
                                SymbolImage {
                                    objectName: "editorSizeWarningSymbol"
                                    visible: assetModel.showsSizeWarning
                                    name: "exclamationmark.triangle.fill"
                                    size: 8
                                    color: Theme.redColor
                                }
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Lowering the quality will reduce the file size. If your video is very long, consider using the Trim \u2702 tool to shorten it.")
                            font.pointSize: 9
                            color: Theme.tertiaryLabelColor
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }
    }
}
