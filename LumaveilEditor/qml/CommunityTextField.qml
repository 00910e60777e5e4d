import QtQuick
import QtQuick.Controls

// A one-line field over a stored, filtered value: while it has focus it keeps what the user typed
// (the filter would otherwise eat a tag's first letter); when editing ends it shows the stored value.
TextField {
    id: field

    property string storedText
    signal edited(string text)

    text: storedText
    selectByMouse: true
    onTextEdited: field.edited(field.text)
    onStoredTextChanged: if (!field.activeFocus) field.text = field.storedText
    onActiveFocusChanged: if (!field.activeFocus) field.text = field.storedText
    onEditingFinished: field.text = field.storedText
}
