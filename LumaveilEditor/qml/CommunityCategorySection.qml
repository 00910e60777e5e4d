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
        implicitHeight: faceRow.implicitHeight + 12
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
        contentItem: RowLayout {
            id: faceRow
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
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
                text: section.fields.hasCategory ? section.fields.categoryTitle : qsTr("Select category")
                color: section.fields.hasCategory ? Theme.labelColor : Theme.secondaryLabelColor
                font: Theme.bodyFont
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            SymbolImage {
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
