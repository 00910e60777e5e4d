import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// The description: wraps, shows two lines and always reserves their height; 100 characters at most.
ColumnLayout {
    id: section
    required property CommunityDetailsFields fields
    objectName: "communityDescriptionSection"
    spacing: 4

    CommunitySectionLabel { text: qsTr("Description") }
    TextArea {
        id: area
        objectName: "communityDescriptionField"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.ceil(fontMetrics.lineSpacing * 2) + topPadding + bottomPadding
        // The placeholder wraps onto the second line the field keeps rather than being cut short.
        Accessible.description: placeholder.text
        wrapMode: TextEdit.Wrap
        text: section.fields.details
        clip: true
        background: Rectangle {
            radius: 5
            color: Theme.controlBackgroundColor
            border.color: area.activeFocus ? Theme.controlAccentColor : Theme.separatorColor
            border.width: 1
        }
        // The stored text is the cut one; the field follows it at once except mid-composition.
        onTextChanged: {
            if (text === section.fields.details)
                return
            section.fields.details = text
            if (text !== section.fields.details && !area.inputMethodComposing) {
                const cursor = Math.min(area.cursorPosition, section.fields.details.length)
                area.text = section.fields.details
                area.cursorPosition = cursor
            }
        }
        FontMetrics { id: fontMetrics; font: area.font }
        Text {
            id: placeholder
            objectName: "communityDescriptionPlaceholder"
            x: area.leftPadding
            y: area.topPadding
            width: area.width - area.leftPadding - area.rightPadding
            text: qsTr("Optional description (0-100 characters)")
            font: area.font
            color: area.placeholderTextColor
            wrapMode: Text.Wrap
            visible: !area.length && !area.preeditText
        }
    }
}
