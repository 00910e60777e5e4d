import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Editor

// The category pull-down: "Select category" clears it, each item chooses its category at once.
ColumnLayout {
    id: section
    required property CommunityDetailsFields fields
    objectName: "communityCategorySection"
    spacing: 4

    CommunitySectionLabel { text: qsTr("Category") }

    AbstractButton {
        id: face
        objectName: "communityCategoryButton"
        Layout.fillWidth: true
        // The fields' text and height: the same font, and the title row between the same paddings.
        leftPadding: 8
        rightPadding: 8
        topPadding: 6
        bottomPadding: 6
        Accessible.role: Accessible.ComboBox
        Accessible.name: section.fields.hasCategory ? section.fields.categoryTitle : qsTr("Select category")
        onClicked: menu.open()
        FocusRing { targetRadius: 6 }

        background: Rectangle {
            radius: 6
            color: Theme.controlBackgroundColor
            border.color: Theme.separatorColor
            border.width: 1
        }
        // Laid out by the button inside its paddings; the title takes what the symbols leave.
        contentItem: RowLayout {
            spacing: 6
            SymbolImage {
                objectName: "communityCategorySymbol"
                visible: section.fields.hasCategory
                name: section.fields.categorySymbol
                color: Theme.labelColor
                size: 13
            }
            Text {
                objectName: "communityCategoryTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.preferredWidth: 0
                text: section.fields.hasCategory ? section.fields.categoryTitle : qsTr("Select category")
                color: section.fields.hasCategory ? Theme.labelColor : Theme.secondaryLabelColor
                font: face.font
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            SymbolImage {
                objectName: "communityCategoryChevron"
                name: "chevron.up.chevron.down"
                color: Theme.secondaryLabelColor
                size: 10
            }
        }

        ThemedMenu {
            id: menu
            objectName: "communityCategoryMenu"
            y: face.height

            ThemedMenuItem {
                objectName: "communityCategoryNone"
                text: qsTr("Select category")
                onTriggered: section.fields.categoryIdentifier = ""
            }
            ThemedMenuSeparator {}
            Repeater {
                model: section.fields.categories
                delegate: ThemedMenuItem {
                    required property var modelData
                    objectName: "communityCategory_" + modelData.identifier
                    // "&" ("Movies & TV") is shown, not taken as a shortcut mark.
                    text: modelData.title.replace(/&/g, "&&")
                    symbol: modelData.symbol
                    onTriggered: section.fields.categoryIdentifier = modelData.identifier
                }
            }
        }
    }
}
