// The page's search field: "Search lumaveils", with the keyword completions in a list under it; choosing
// a completion replaces the text and searches it.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

TextField {
    id: field
    objectName: "browseSearchField"

    required property BrowserSearchModel search
    readonly property alias completions: completions

    placeholderText: qsTr("Search lumaveils")
    placeholderTextColor: Theme.secondaryLabelColor
    color: Theme.labelColor
    font.pixelSize: 13
    background: Rectangle {
        radius: 6
        color: Theme.controlBackgroundColor
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.accentColor : Theme.separatorColor
    }
    implicitWidth: 240
    leftPadding: 28
    selectByMouse: true
    text: search.searchText
    onTextEdited: search.searchText = text
    onAccepted: { completions.close(); search.submit() }
    Keys.onDownPressed: if (completions.opened) list.incrementCurrentIndex()
    Keys.onUpPressed: if (completions.opened) list.decrementCurrentIndex()
    Keys.onReturnPressed: (event) => {
        if (completions.opened && list.currentIndex >= 0) {
            completions.close()
            search.chooseSuggestion(search.searchSuggestions[list.currentIndex])
        } else {
            event.accepted = false
        }
    }

    Icon {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        name: "magnifyingglass"
        size: 13
        color: Theme.secondaryLabelColor
    }

    Popup {
        id: completions
        objectName: "searchCompletions"
        y: field.height + 4
        width: field.width
        padding: 5
        visible: field.activeFocus && field.search.searchSuggestions.length > 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            radius: 5
            color: Theme.controlBackgroundColor
            border.width: 1
            border.color: Theme.separatorColor
            // A click on a completion over the grid is not a card's tap.
            CardPromotionInteractionExclusion { anchors.fill: parent }
        }
        contentItem: ListView {
            id: list
            implicitHeight: contentHeight
            interactive: false
            currentIndex: -1
            model: field.search.searchSuggestions
            delegate: ItemDelegate {
                id: row
                required property string modelData
                required property int index
                objectName: "searchCompletion_" + index
                width: ListView.view.width
                height: 21
                highlighted: ListView.isCurrentItem
                text: modelData
                font.pixelSize: 12
                background: Rectangle {
                    radius: 3
                    color: row.highlighted || row.hovered ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.8) : "transparent"
                }
                contentItem: Text {
                    text: row.modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: row.highlighted || row.hovered ? "white" : Theme.labelColor
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    completions.close()
                    field.search.chooseSuggestion(modelData)
                }
            }
        }
    }
}
