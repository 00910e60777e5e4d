import QtQuick
import QtQuick.Layouts
import Lumaveil.Editor

// The title of a lumaveil, stored without a filter.
ColumnLayout {
    id: section
    required property CommunityDetailsFields fields
    objectName: "communityTitleSection"
    spacing: 4

    CommunitySectionLabel { text: qsTr("Title") }
    CommunityTextField {
        objectName: "communityTitleField"
        Layout.fillWidth: true
        placeholderText: qsTr("Enter lumaveil title")
        storedText: section.fields.title
        onEdited: text => section.fields.title = text
    }
}
