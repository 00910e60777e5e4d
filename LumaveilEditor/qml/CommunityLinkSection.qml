import QtQuick
import QtQuick.Layouts
import Lumaveil.Editor

// The credit link: a title of 20 characters at most and a web address kept only when valid.
ColumnLayout {
    id: section
    required property CommunityDetailsFields fields
    objectName: "communityLinkSection"
    spacing: 4

    CommunitySectionLabel { text: qsTr("Link") }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        CommunityTextField {
            objectName: "communityLinkTitleField"
            Layout.fillWidth: true
            placeholderText: qsTr("Link title (e.g. Artist Website)")
            storedText: section.fields.linkTitle
            onEdited: text => section.fields.linkTitle = text
        }
        CommunityTextField {
            objectName: "communityLinkURLField"
            Layout.fillWidth: true
            placeholderText: "https://example.com"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            storedText: section.fields.linkURL
            onEdited: text => section.fields.linkURL = text
        }
    }
    CommunityHint { text: qsTr("Add an optional link to credit the creator or source") }
}
