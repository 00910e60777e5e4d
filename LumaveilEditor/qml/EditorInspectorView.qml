import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// The editor's inspector: the Create button, the size banner, the thumbnail with "Set Thumbnail", the
// title and, while the lumaveil is to be submitted, its community details. Everything is bound to the
// editor's draft; nothing reacts while the editor creates.
Item {
    id: pane
    objectName: "editorInspectorView"
    property alias editor: inspectorModel.editor
    property alias allowsPublishing: inspectorModel.allowsPublishing
    readonly property EditorInspectorViewModel model: inspectorModel

    EditorInspectorViewModel { id: inspectorModel }

    enabled: !inspectorModel.isCreating

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The page's primary action.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Item { Layout.fillWidth: true }
            Button {
                id: createButton
                objectName: "create"
                // "&" would otherwise mark a mnemonic.
                text: inspectorModel.createTitle.replace("&", "&&")
                Accessible.name: inspectorModel.createTitle
                highlighted: true
                enabled: !inspectorModel.isCreateDisabled
                opacity: inspectorModel.isCreateDisabled ? 0.5 : 1
                hoverEnabled: true
                ToolTip.visible: hovered && inspectorModel.fileSizeWarning.length > 0
                ToolTip.text: inspectorModel.fileSizeWarning
                onClicked: inspectorModel.create()
                Behavior on opacity { EditorEase {} }
                FocusRing {}
            }
        }

        ScrollView {
            objectName: "editorInspectorScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            clip: true

            ColumnLayout {
                width: parent.width
                spacing: 20

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 8
                    spacing: 12

                    CommunityWarningBanner {
                        objectName: "editorErrorBanner"
                        visible: inspectorModel.infoMessage.length > 0
                        message: inspectorModel.infoMessage
                    }
                    CommunityWarningBanner {
                        objectName: "editorSizeBanner"
                        visible: inspectorModel.fileSizeWarning.length > 0
                        message: inspectorModel.fileSizeWarning
                    }

                    // Thumbnail area. Without a video the tile itself takes Tab, and Return or Space
                    // browses as a click does; with one, "Set Thumbnail" takes Tab and shows while focused.
                    Item {
                        id: thumbnailArea
                        objectName: "editorThumbnailArea"
                        Layout.fillWidth: true
                        Layout.preferredHeight: width * 9 / 16
                        // (Kept while focused: Qt cannot take the stop from the focused item.)
                        activeFocusOnTab: !inspectorModel.hasAsset || activeFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: qsTr("Browse Video")
                        Keys.onReturnPressed: inspectorModel.thumbnailClicked()
                        Keys.onEnterPressed: inspectorModel.thumbnailClicked()
                        Keys.onSpacePressed: inspectorModel.thumbnailClicked()
                        readonly property bool showsSetThumbnail: inspectorModel.isHoveringThumbnail || setThumbnailButton.visualFocus

                        // Black behind a video's frame; without one, a tile of the page's own tone.
                        Rectangle {
                            objectName: "editorThumbnailBackground"
                            anchors.fill: parent
                            radius: 8
                            color: inspectorModel.hasAsset ? "black" : Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.05)
                            border.width: inspectorModel.hasAsset ? 0 : 1
                            border.color: Theme.separatorColor
                        }
                        EditorImageView {
                            objectName: "editorThumbnailImage"
                            anchors.fill: parent
                            visible: inspectorModel.hasThumbnailImage
                            image: inspectorModel.thumbnailImage
                        }
                        Item {
                            objectName: "editorThumbnailHover"
                            anchors.fill: parent
                            visible: inspectorModel.hasAsset
                            Rectangle {
                                objectName: "editorThumbnailShade"
                                anchors.fill: parent
                                radius: 8
                                color: "black"
                                opacity: thumbnailArea.showsSetThumbnail ? 0.4 : 0
                                Behavior on opacity { EditorEase {} }
                            }
                            Button {
                                id: setThumbnailButton
                                objectName: "editorSetThumbnailButton"
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 12
                                focusPolicy: Qt.TabFocus
                                opacity: thumbnailArea.showsSetThumbnail ? 1 : 0
                                enabled: inspectorModel.hasAsset
                                Behavior on opacity { EditorEase {} }
                                leftPadding: 12
                                rightPadding: 12
                                topPadding: 6
                                bottomPadding: 6
                                contentItem: RowLayout {
                                    spacing: 6
                                    SymbolImage { name: "camera.fill"; size: 12; color: "white" }
                                    Text { text: qsTr("Set Thumbnail"); color: "white"; font.pointSize: 12; font.weight: Font.Medium }
                                }
                                background: Rectangle { radius: 8; color: Qt.rgba(0.2, 0.2, 0.2, 0.6) }
                                onClicked: inspectorModel.setThumbnailFromCurrentTime()
                                FocusRing { targetRadius: 8 }
                            }
                        }
                        ColumnLayout {
                            objectName: "editorThumbnailPlaceholder"
                            anchors.centerIn: parent
                            visible: !inspectorModel.hasAsset
                            spacing: 12
                            SymbolImage { Layout.alignment: Qt.AlignHCenter; name: "video.badge.plus"; size: 32; color: Theme.secondaryLabelColor }
                            Text {
                                objectName: "editorThumbnailPlaceholderText"
                                Layout.alignment: Qt.AlignHCenter
                                text: qsTr("Browse Video")
                                font: Theme.footnoteFont
                                color: Theme.secondaryLabelColor
                            }
                        }
                        HoverHandler {
                            onHoveredChanged: inspectorModel.isHoveringThumbnail = hovered
                        }
                        TapHandler {
                            onTapped: inspectorModel.thumbnailClicked()
                        }
                        FocusRing { targetRadius: 8 }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.bottomMargin: 20
                    spacing: 12

                    CommunityTitleSection {
                        Layout.fillWidth: true
                        fields: inspectorModel.fields
                    }

                    Rectangle { Layout.fillWidth: true; Layout.topMargin: 4; Layout.bottomMargin: 4; implicitHeight: 1; color: Theme.separatorColor }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        RowLayout {
                            spacing: 4
                            SymbolImage { name: "globe"; size: 10; color: Theme.controlAccentColor }
                            Text { text: qsTr("Community"); font: Theme.captionFont; color: Theme.secondaryLabelColor }
                        }
                        Switch {
                            objectName: "editorPublishSwitch"
                            Layout.fillWidth: true
                            text: qsTr("Publish Lumaveil")
                            enabled: inspectorModel.allowsPublishing
                            checked: inspectorModel.shouldPublish
                            onToggled: {
                                inspectorModel.shouldPublish = checked
                                checked = Qt.binding(() => inspectorModel.shouldPublish)
                            }
                            LayoutMirroring.enabled: true
                            FocusRing { targetRadius: 6 }
                        }
                        CommunityHint {
                            text: qsTr("Make your Lumaveil public for everyone to use. You can also publish it later from your Library.")
                        }
                    }

                    ColumnLayout {
                        objectName: "editorCommunityDetails"
                        Layout.fillWidth: true
                        visible: inspectorModel.shouldPublish
                        opacity: inspectorModel.shouldPublish ? 1 : 0
                        Behavior on opacity { EditorEase {} }
                        spacing: 12
                        CommunityCategorySection { Layout.fillWidth: true; fields: inspectorModel.fields }
                        CommunityTagsSection { Layout.fillWidth: true; fields: inspectorModel.fields }
                        CommunityDescriptionSection { Layout.fillWidth: true; fields: inspectorModel.fields }
                        CommunityLinkSection { Layout.fillWidth: true; fields: inspectorModel.fields }
                    }
                }
            }
        }
    }
}
