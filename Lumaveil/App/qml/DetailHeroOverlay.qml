// The overlay of one detail hero page, white over the video: title, description, the facts line with the
// author, and the action row (link, favourite, download). It refreshes the record and loads the author
// while it is shown.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.App

Item {
    id: root
    objectName: "detailHeroOverlay"

    required property LumaveilDetailModel page
    required property string lumaveilId
    readonly property DetailHeroOverlayModel model: overlayModel

    DetailHeroOverlayModel {
        id: overlayModel
        page: root.page
        lumaveilId: root.lumaveilId
    }

    Component.onCompleted: overlayModel.appear()
    Component.onDestruction: overlayModel.disappear()
    onVisibleChanged: visible ? overlayModel.appear() : overlayModel.disappear()

    GridLayout {
        id: bar
        objectName: "detailHeroBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        anchors.bottomMargin: 90
        // The action row sits beside the info column while the facts line and the row fit side by side
        // on one line; on a narrower page it goes below the column, so the two never meet.
        readonly property bool stacked: width < Math.max(facts.implicitWidth, 240) + columnSpacing + actions.implicitWidth
        columns: stacked ? 1 : 2
        columnSpacing: 16
        rowSpacing: 16

        ColumnLayout {
            objectName: "detailHeroInfo"
            Layout.fillWidth: true
            // Shrinks (the texts wrap) to leave the action row its room.
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignBottom
            spacing: 8

            Text {
                objectName: "detailHeroTitle"
                Layout.fillWidth: true
                text: overlayModel.title
                textFormat: Text.PlainText
                // A title longer than the column wraps (a catalog title may be any length: at most three lines).
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.pixelSize: 40
                font.weight: Font.Bold
                color: "white"
                Behavior on text { enabled: false }
            }
            Text {
                objectName: "detailHeroDetails"
                Layout.fillWidth: true
                visible: text.length > 0
                text: overlayModel.details
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: Theme.bodyFont
                color: Qt.rgba(1, 1, 1, 0.9)
            }
            RowLayout {
                id: facts
                objectName: "detailHeroFacts"
                Layout.fillWidth: true
                spacing: 8
                visible: overlayModel.metadataText.length > 0 || overlayModel.hasAuthor
                // One line: the facts never wrap, and only elide when the page is narrower than they are.
                Text {
                    objectName: "detailHeroMetadata"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    // Whole pixels: a width rounded below the text's own cuts its last characters.
                    Layout.preferredWidth: Math.ceil(implicitWidth)
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: overlayModel.metadataText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.calloutFont
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
                Rectangle {
                    objectName: "detailHeroFactsDivider"
                    visible: overlayModel.metadataText.length > 0 && overlayModel.hasAuthor
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 12
                    color: Qt.rgba(1, 1, 1, 0.35)
                }
                DetailAuthorLine {
                    visible: overlayModel.hasAuthor
                    model: overlayModel
                }
                Item { Layout.fillWidth: true }
            }
        }

        RowLayout {
            id: actions
            objectName: "detailHeroActions"
            Layout.alignment: bar.stacked ? Qt.AlignLeft | Qt.AlignBottom : Qt.AlignRight | Qt.AlignBottom
            spacing: 12

            Button {
                id: linkButton
                objectName: "detailHeroLinkButton"
                visible: overlayModel.showsLink
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                implicitHeight: 40
                leftPadding: 14
                rightPadding: 14
                contentItem: RowLayout {
                    spacing: 6
                    Icon {
                        name: "link"
                        size: 13
                        color: "white"
                    }
                    Text {
                        objectName: "detailHeroLinkTitle"
                        text: overlayModel.linkTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, linkButton.down ? 0.3 : (linkButton.hovered ? 0.24 : 0.18))
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.22)
                }
                FocusRing { targetRadius: linkButton.height / 2 }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: overlayModel.openLink()
            }

            DetailFavoriteButton {
                lumaveilId: overlayModel.recordName
            }

            DownloadLumaveilButton {
                style: "detail"
                lumaveilId: overlayModel.recordName
                catalogVersion: overlayModel.version
            }
        }
    }
}
