import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

// The Library inspector pane: preview, the download or play row, the speed section, then title,
// author, description, favourite button, facts and tags.
ScrollView {
    id: root
    objectName: "libraryInspector"

    required property LibraryInspectorModel model
    // The height of the window's title bar over the pane.
    readonly property real titleBarInset: SafeArea.top

    clip: true
    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AsNeeded

    ColumnLayout {
        width: root.availableWidth
        spacing: 0

        // Preview: the thumbnail (or the placeholder colour), the playing clip above it.
        Item {
            objectName: "libraryInspectorPreview"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            // The pane scrolls under the window's title bar; it rests below it.
            Layout.topMargin: 16 + root.titleBarInset
            Layout.preferredHeight: width / 1.6

            CardImageThumbnailView {
                anchors.fill: parent
                cornerRadius: 10
                image: root.model.thumbnailUrl
            }
            LibrarySpeedPreviewItem {
                anchors.fill: parent
                visible: root.model.hasPreparedPreview
                inspector: root.model
            }
            LocalPreviewPlayer {
                objectName: "libraryInspectorLocalPlayer"
                anchors.fill: parent
                visible: !root.model.hasPreparedPreview && root.model.previewKind === "local"
                url: visible ? root.model.previewUrl : ""
            }
            LibraryCloudPreviewPlayer {
                objectName: "libraryInspectorCloudPlayer"
                anchors.fill: parent
                visible: !root.model.hasPreparedPreview && root.model.previewKind === "cloud"
                recordName: visible ? root.model.previewRecordName : ""
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: "transparent"
                border.width: 0.5
                border.color: Qt.rgba(1, 1, 1, 0.12)
            }
        }

        // The action row: the catalog's download button for catalog items, Play (a menu of displays when
        // several play individually) for items made here.
        DownloadLumaveilButton {
            objectName: "libraryInspectorDownloadButton"
            visible: root.model.recordID.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            style: "inspector"
            lumaveilId: root.model.recordID
            catalogVersion: root.model.catalogVersion
        }
        Button {
            id: actionButton
            objectName: "libraryInspectorAction"
            visible: root.model.recordID.length === 0
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.preferredHeight: 36
            focusPolicy: Qt.StrongFocus
            text: "Play Lumaveil"
            icon.source: IconRegistry.url("play.fill")
            font.pixelSize: 14
            font.weight: Font.DemiBold
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, actionButton.down ? 0.12 : 0.05)
                border.width: 1
                border.color: Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.15)
            }
            onClicked: {
                if (root.model.action === "playMenu")
                    displayMenu.popup(actionButton, 0, actionButton.height)
                else
                    root.model.play()
            }
            FocusRing { objectName: "libraryInspectorActionFocusRing"; targetRadius: actionButton.height / 2 }
            ThemedMenu {
                id: displayMenu
                objectName: "libraryInspectorDisplayMenu"
                Repeater {
                    model: root.model.displays
                    ThemedMenuItem {
                        required property var modelData
                        text: modelData.name.replace(/&/g, "&&")
                        onTriggered: root.model.play(modelData.id)
                    }
                }
            }
        }

        // Speed, once the audition is prepared.
        ColumnLayout {
            objectName: "libraryInspectorSpeed"
            visible: root.model.hasPreparedPreview && root.model.speedControl !== null
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 14
            spacing: 4
            // Label, slider and value; the whole row explains where the speed applies. The arrow keys
            // step the stored speed by a quarter (without snapping it) and never reach the page.
            RowLayout {
                id: speedRow
                objectName: "libraryInspectorSpeedControl"
                readonly property QtObject control: root.model.speedControl
                Layout.fillWidth: true
                spacing: 8
                ToolTip.text: control ? control.helpText : ""
                ToolTip.visible: speedHover.hovered && ToolTip.text.length > 0
                ToolTip.delay: 800
                HoverHandler { id: speedHover }
                Component.onDestruction: if (control) control.disappeared()

                Text {
                    text: speedRow.control ? speedRow.control.labelText : ""
                    textFormat: Text.PlainText
                    font: Theme.calloutFont
                    color: Theme.secondaryLabelColor
                }
                Slider {
                    id: speedSlider
                    objectName: "libraryInspectorSpeedSlider"
                    Layout.fillWidth: true
                    from: 0.5
                    to: 1.5
                    stepSize: 0.25
                    snapMode: Slider.SnapAlways
                    value: speedRow.control ? speedRow.control.speed : 1
                    Accessible.name: speedRow.control ? speedRow.control.accessibilityLabel : ""
                    Accessible.description: speedRow.control ? speedRow.control.valueText : ""
                    onMoved: if (speedRow.control) speedRow.control.sliderChanged(value)
                    onActiveFocusChanged: {
                        root.model.speedFocused = activeFocus
                        if (speedRow.control)
                            speedRow.control.sliderFocused = activeFocus
                    }
                    Keys.onPressed: (event) => {
                        if (speedRow.control && speedRow.control.handleArrowKey(event.key))
                            event.accepted = true
                    }
                    Connections {
                        target: speedRow.control
                        function onSliderFocusedChanged() {
                            if (speedRow.control.sliderFocused && !speedSlider.activeFocus)
                                speedSlider.forceActiveFocus()
                        }
                    }
                    FocusRing { targetRadius: 6 }
                }
                Text {
                    objectName: "libraryInspectorSpeedValue"
                    Layout.preferredWidth: 38
                    horizontalAlignment: Text.AlignRight
                    text: speedRow.control ? speedRow.control.valueText : ""
                    textFormat: Text.PlainText
                    font: Theme.calloutFont
                    color: Theme.labelColor
                }
            }
            Text {
                objectName: "libraryInspectorSpeedError"
                visible: root.model.speedError.length > 0
                text: "Speed unavailable for this video."
                textFormat: Text.PlainText
                font: Theme.captionFont
                color: Theme.secondaryLabelColor
                ToolTip.visible: speedErrorHover.hovered
                ToolTip.text: root.model.speedError
                HoverHandler { id: speedErrorHover }
            }
        }

        // Details.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "libraryInspectorTitle"
                        Layout.fillWidth: true
                        Layout.topMargin: 1
                        text: root.model.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.labelColor
                    }
                    RowLayout {
                        objectName: "libraryInspectorAuthor"
                        visible: root.model.showsAuthor
                        spacing: 4
                        Text {
                            text: "by"
                            textFormat: Text.PlainText
                            font: Theme.calloutFont
                            color: Theme.secondaryLabelColor
                        }
                        Text {
                            objectName: "libraryInspectorAuthorSelf"
                            visible: root.model.authorIsSelf
                            text: "You"
                            textFormat: Text.PlainText
                            font: Theme.calloutFont
                            color: Theme.secondaryLabelColor
                        }
                        Rectangle {
                            objectName: "libraryInspectorAuthorButton"
                            visible: !root.model.authorIsSelf
                            implicitWidth: authorName.implicitWidth + 16
                            implicitHeight: authorName.implicitHeight + 4
                            radius: height / 2
                            color: Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.12)
                            Text {
                                id: authorName
                                objectName: "libraryInspectorAuthorName"
                                anchors.centerIn: parent
                                text: root.model.authorName
                                textFormat: Text.PlainText
                                font: Theme.calloutFont
                                color: Theme.labelColor
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: root.model.openAuthor()
                            }
                        }
                    }
                    Text {
                        objectName: "libraryInspectorDetails"
                        visible: text.length > 0
                        Layout.fillWidth: true
                        text: root.model.details
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.calloutFont
                        color: Theme.secondaryLabelColor
                    }
                }
                // The favourite heart (catalog items only).
                FavoriteButton {
                    objectName: "libraryInspectorFavorite"
                    Layout.alignment: Qt.AlignTop
                    visible: root.model.recordID.length > 0
                    lumaveilId: root.model.recordID
                }
            }

            Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separatorColor }

            ColumnLayout {
                objectName: "libraryInspectorFacts"
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: root.model.facts
                    RowLayout {
                        required property var modelData
                        objectName: "libraryFact_" + modelData.label
                        spacing: 0
                        Text {
                            Layout.preferredWidth: Math.max(84, implicitWidth + 8)
                            text: modelData.label
                            textFormat: Text.PlainText
                            font: Theme.calloutFont
                            color: Theme.secondaryLabelColor
                        }
                        Text {
                            objectName: "libraryFactValue"
                            Layout.fillWidth: true
                            text: modelData.value
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Theme.calloutFont
                            color: Theme.labelColor
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "libraryInspectorTags"
                visible: root.model.tags.length > 0
                Layout.fillWidth: true
                spacing: 8
                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separatorColor }
                Text {
                    text: "Tags"
                    textFormat: Text.PlainText
                    font: Theme.calloutFont
                    color: Theme.secondaryLabelColor
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: root.model.tags
                        LibraryTagBadge {
                            required property string modelData
                            tag: modelData
                            onActivated: root.model.searchTag(modelData)
                        }
                    }
                }
            }
        }
    }
}
