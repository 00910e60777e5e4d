import QtQuick
import Tovrani.Core

// The titlebar material behind a toolbar: a soft shadow in a band under its bottom edge, the material,
// and a hairline along the bottom.
Item {
    id: background

    // The shadow shows only in a band under the bar.
    Rectangle {
        anchors.top: parent.bottom
        width: parent.width
        height: 3
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.2) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    VisualEffectView {
        objectName: "toolbarMaterial"
        anchors.fill: parent
        material: VisualEffectView.Material.Titlebar
        blendingMode: VisualEffectView.BlendingMode.WithinWindow
        activeState: VisualEffectView.ActiveState.Active
        emphasized: false
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 0.5
        color: Qt.rgba(1, 1, 1, 0.1)
    }
}
