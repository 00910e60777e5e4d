import QtQuick
import Tovrani.Core

// A window's controls palette in the Theme's colours, which the Qt Quick Controls style draws with, so
// that its buttons, fields and scroll bars follow the Theme's scheme whatever palette the desktop has.
// Each window of the product has one: `WindowPalette { window: window }`.
QtObject {
    id: root

    required property Window window

    readonly property list<QtObject> bindings: [
        Binding { target: root.window; property: "palette.window"; value: Theme.windowBackgroundColor },
        Binding { target: root.window; property: "palette.windowText"; value: Theme.labelColor },
        Binding { target: root.window; property: "palette.text"; value: Theme.labelColor },
        Binding { target: root.window; property: "palette.base"; value: Theme.controlBackgroundColor },
        // Fusion draws the button colour as it is: the control colour (translucent in dark) over the window.
        Binding { target: root.window; property: "palette.button"; value: Qt.tint(Theme.windowBackgroundColor, Theme.controlColor) },
        Binding { target: root.window; property: "palette.buttonText"; value: Theme.labelColor },
        Binding { target: root.window; property: "palette.highlight"; value: Theme.controlAccentColor }
    ]
}
