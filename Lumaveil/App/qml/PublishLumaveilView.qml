// The publish form over the whole window: a dimming shade (a click closes the form) and a 340-point card
// with the header, the preview, the community details and the footer with Cancel and Publish.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.Editor
import Lumaveil.App

Item {
    id: root
    objectName: "publishLumaveilView"

    readonly property PublishLumaveilFormModel model: formModel

    PublishLumaveilFormModel {
        id: formModel
    }

    // The field Tab reaches scrolls into view.
    FocusScroller {
        view: scroll.contentItem
    }

    // The shade.
    Rectangle {
        objectName: "publishLumaveilShade"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.35)
        MouseArea {
            anchors.fill: parent
            onClicked: formModel.dismiss()
        }
    }

    BoxShadow {
        anchors.fill: card
        color: Qt.rgba(0, 0, 0, 0.33)
        radius: 20
        shape: Component { Rectangle { radius: 12 } }
    }

    Rectangle {
        id: card
        objectName: "publishLumaveilCard"
        width: 340
        height: Math.min(680, root.height - 40)
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -10
        radius: 12
        color: (Theme.isDark, Theme.materialColor(5))
        border.width: 1
        border.color: Theme.separatorColor
        // A click on the card is not a click on the shade.
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                Text {
                    text: "Publish to Community"
                    textFormat: Text.PlainText
                    font: Theme.headlineFont
                    color: Theme.labelColor
                }
                Item { Layout.fillWidth: true }
                ToolButton {
                    objectName: "publishLumaveilClose"
                    focusPolicy: Qt.NoFocus
                    padding: 4
                    background: Item {}
                    contentItem: Icon {
                        name: "xmark"
                        size: 12
                        color: Theme.secondaryLabelColor
                    }
                    Accessible.name: "Close"
                    onClicked: formModel.dismiss()
                }
            }

            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separatorColor }

            ScrollView {
                id: scroll
                objectName: "publishLumaveilScroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: availableWidth
                ScrollBar.vertical.policy: ScrollBar.AsNeeded

                ColumnLayout {
                    width: scroll.availableWidth
                    spacing: 16
                    enabled: !formModel.isPublishing

                    Item { Layout.preferredHeight: 0 }

                    // The preview: black 16:9, the item's thumbnail over it.
                    Rectangle {
                        objectName: "publishLumaveilPreview"
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 12
                        Layout.preferredHeight: width * 9 / 16
                        radius: 8
                        color: "black"
                        CardImageThumbnailView {
                            anchors.fill: parent
                            visible: formModel.hasThumbnail
                            cornerRadius: 8
                            image: formModel.hasThumbnail ? formModel.thumbnailUrl : ""
                        }
                    }

                    CommunityTitleSection {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        fields: formModel.fields
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        spacing: 10
                        CommunityCategorySection { Layout.fillWidth: true; fields: formModel.fields }
                        CommunityTagsSection { Layout.fillWidth: true; fields: formModel.fields }
                        CommunityDescriptionSection { Layout.fillWidth: true; fields: formModel.fields }
                        CommunityLinkSection { Layout.fillWidth: true; fields: formModel.fields }
                    }

                    CommunityWarningBanner {
                        objectName: "publishLumaveilError"
                        visible: formModel.hasError
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        message: formModel.errorMessage
                    }

                    Item { Layout.preferredHeight: 0 }
                }
            }

            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.separatorColor }

            RowLayout {
                objectName: "publishLumaveilFooter"
                Layout.fillWidth: true
                Layout.margins: 12
                spacing: 8
                Item { Layout.fillWidth: true }
                BusyIndicator {
                    objectName: "publishLumaveilSpinner"
                    visible: formModel.isPublishing
                    running: visible
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                    scale: 0.8
                }
                Button {
                    objectName: "publishLumaveilCancel"
                    text: "Cancel"
                    enabled: !formModel.isPublishing
                    onClicked: formModel.dismiss()
                }
                Button {
                    id: publishButton
                    objectName: "publishLumaveilPublish"
                    text: formModel.isPublishing ? "Publishing\u2026" : "Publish"
                    enabled: formModel.canPublish && !formModel.isPublishing
                    highlighted: true
                    palette.button: Theme.controlAccentColor
                    palette.buttonText: "white"
                    onClicked: formModel.publish()
                }
            }
        }
    }
}
