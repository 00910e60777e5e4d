// The stand-alone search control: a rounded translucent field with a magnifying glass, a clear button and
// the owner's completions in a list 4 points under it (arrow keys or the pointer highlight, Return or a
// click submits). The owner watches model.string and writes model.suggestions.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: control
    objectName: "searchField"

    property SearchFieldModel model: SearchFieldModel {}
    // A "Trending" caption over the completions.
    property bool showsHeader: false
    signal submitted(string text)

    readonly property real itemHeight: 21

    implicitWidth: 220
    implicitHeight: 28

    Connections {
        target: control.model
        function onSubmitted(text) { control.submitted(text) }
        function onFocusRequested() { input.forceActiveFocus() }
        function onResignRequested() { input.focus = false }
    }

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: Qt.rgba(1, 1, 1, 0.05)
        border.width: input.activeFocus ? 2 : 0.5
        border.color: input.activeFocus ? Theme.accentColor : (Theme.isDark ? Qt.rgba(1, 1, 1, 0.05) : Theme.separatorColor)
    }

    // A click anywhere on an idle field (the magnifier, an edge, off the text line) focuses its text.
    TapHandler {
        objectName: "searchFieldTap"
        enabled: !control.model.isActive
        onTapped: input.forceActiveFocus(Qt.MouseFocusReason)
    }

    Icon {
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        name: "magnifyingglass"
        size: 15
        color: Theme.secondaryLabelColor
    }

    TextInput {
        id: input
        objectName: "searchFieldInput"
        x: 30
        anchors.verticalCenter: parent.verticalCenter
        width: clear.x - x
        clip: true
        font.pixelSize: 13
        color: Theme.labelColor
        selectByMouse: true
        onTextEdited: control.model.textEdited(text)
        onActiveFocusChanged: if (activeFocus) control.model.setActive(true)
        onEditingFinished: control.model.endEditing(text)
        Keys.onDownPressed: control.model.highlightNextSuggestion()
        Keys.onUpPressed: control.model.highlightPreviousSuggestion()
        Keys.onEscapePressed: input.focus = false
        Keys.onReturnPressed: (event) => {
            const committed = control.model.commitText(text)
            if (committed.length === 0) {
                event.accepted = false
                return
            }
            text = committed
            input.focus = false
        }
        Text {
            anchors.fill: parent
            visible: input.text.length === 0
            text: qsTr("Search")
            font: input.font
            color: Theme.secondaryLabelColor
        }
    }

    AbstractButton {
        id: clear
        objectName: "searchFieldClear"
        x: control.width - 16 - 6
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        opacity: input.text.length > 0 ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
        Accessible.name: qsTr("Clear")
        // The text keeps the focus: a click here neither ends nor submits the editing.
        focusPolicy: Qt.NoFocus
        contentItem: Icon { name: "xmark.circle.fill"; size: 16; color: Theme.secondaryLabelColor }
        onClicked: {
            input.text = ""
            control.model.clear()
        }
    }

    Popup {
        objectName: "searchCompletionWindow"
        y: control.height + 4
        width: control.width
        height: (control.showsHeader ? control.itemHeight : 0) + control.itemHeight * control.model.suggestions.length + 10
        padding: 0
        visible: control.model.showsCompletions
        closePolicy: Popup.NoAutoClose
        background: Rectangle {
            radius: 5
            color: Theme.controlBackgroundColor
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.05)
        }
        contentItem: Column {
            topPadding: 5
            bottomPadding: 5
            HoverHandler { onHoveredChanged: if (!hovered) control.model.clearHighlight() }
            Text {
                objectName: "searchCompletionHeader"
                visible: control.showsHeader
                x: 14
                width: control.width - 28
                height: control.itemHeight
                verticalAlignment: Text.AlignVCenter
                text: qsTr("Trending")
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.labelColor
            }
            Repeater {
                model: control.model.suggestions
                delegate: Item {
                    id: row
                    required property string modelData
                    readonly property bool highlighted: control.model.highlightedSuggestion === modelData
                    width: control.width
                    height: control.itemHeight
                    // Not highlighted: the typed part in the primary colour, the rest secondary.
                    readonly property var parts: control.model.labelParts(modelData, control.model.string)
                    Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        radius: 3
                        visible: row.highlighted
                        color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.8)
                    }
                    Row {
                        x: 23
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Icon { name: "magnifyingglass"; size: 12; color: row.highlighted ? Theme.labelColor : Theme.secondaryLabelColor }
                        Text {
                            objectName: "searchCompletionLabel"
                            visible: row.highlighted
                            text: row.modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: Theme.labelColor
                        }
                        Row {
                            visible: !row.highlighted
                            Text {
                                objectName: "searchCompletionBefore"
                                text: row.parts.before
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Theme.secondaryLabelColor
                            }
                            Text {
                                objectName: "searchCompletionTyped"
                                text: row.parts.typed
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Theme.labelColor
                            }
                            Text {
                                objectName: "searchCompletionAfter"
                                text: row.parts.after
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: Theme.secondaryLabelColor
                            }
                        }
                    }
                    HoverHandler { onHoveredChanged: if (hovered) control.model.setHighlightedSuggestion(row.modelData) }
                    TapHandler {
                        onTapped: {
                            input.text = row.modelData
                            input.focus = false
                        }
                    }
                }
            }
        }
    }
}
