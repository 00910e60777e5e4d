// The page's search field: "Search lumaveils", with the keyword completions in a list under it; choosing
// a completion replaces the text and searches it. No completion is highlighted until the arrows or the
// pointer move to one, so Return searches the typed text; a search or Escape closes the list until the next edit.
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
    // The completion the arrows or the pointer moved to; -1: none, Return searches the typed text.
    property int highlightedIndex: -1
    // Edited since the last search: the completions show only then.
    property bool editing: false
    readonly property int suggestionCount: search.searchSuggestions.length
    onSuggestionCountChanged: highlightedIndex = -1
    onTextEdited: { highlightedIndex = -1; editing = true; search.searchText = text }
    onAccepted: { editing = false; completions.close(); search.submit() }
    Keys.onDownPressed: if (completions.opened) highlightedIndex = Math.min(highlightedIndex + 1, suggestionCount - 1)
    Keys.onUpPressed: if (completions.opened && highlightedIndex >= 0) highlightedIndex = highlightedIndex - 1
    // Escape closes the completions until the next edit; without them the page has the key.
    Keys.onEscapePressed: (event) => {
        if (completions.opened) {
            editing = false
            highlightedIndex = -1
        } else {
            event.accepted = false
        }
    }
    Keys.onReturnPressed: (event) => field.returnPressed(event)
    Keys.onEnterPressed: (event) => field.returnPressed(event)
    function returnPressed(event) {
        if (completions.opened && highlightedIndex >= 0 && highlightedIndex < suggestionCount)
            choose(search.searchSuggestions[highlightedIndex])
        else
            event.accepted = false
    }
    function choose(suggestion) {
        editing = false
        highlightedIndex = -1
        completions.close()
        search.chooseSuggestion(suggestion)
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
        visible: field.activeFocus && field.editing && field.suggestionCount > 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            radius: 5
            color: Theme.controlBackgroundColor
            border.width: 1
            border.color: Theme.separatorColor
        }
        contentItem: ListView {
            id: list
            implicitHeight: contentHeight
            interactive: false
            model: field.search.searchSuggestions
            // The pointer leaving the list takes the highlight with it.
            HoverHandler { onHoveredChanged: if (!hovered) field.highlightedIndex = -1 }
            delegate: ItemDelegate {
                id: row
                required property string modelData
                required property int index
                objectName: "searchCompletion_" + index
                width: ListView.view.width
                height: 21
                highlighted: index === field.highlightedIndex
                onHoveredChanged: if (hovered) field.highlightedIndex = index
                text: modelData
                font.pixelSize: 12
                background: Rectangle {
                    radius: 3
                    color: row.highlighted ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.8) : "transparent"
                }
                contentItem: Text {
                    text: row.modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: row.highlighted ? "white" : Theme.labelColor
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: field.choose(modelData)
            }
        }
    }
}
