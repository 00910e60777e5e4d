import QtQuick
import QtQuick.Layouts
import Lumaveil.Editor

// The tags field: its setter stores the filtered tags.
ColumnLayout {
    id: section
    required property CommunityDetailsFields fields
    objectName: "communityTagsSection"
    spacing: 4

    CommunitySectionLabel { text: qsTr("Tags") }
    CommunityTextField {
        objectName: "communityTagsField"
        Layout.fillWidth: true
        placeholderText: qsTr("e.g. nature,abstract,calm")
        storedText: section.fields.tags
        onEdited: text => section.fields.tags = text
    }
    CommunityHint { text: qsTr("2-5 comma-separated tags that describe the scene") }
}
