// A soft wash of colour behind the window's pages, kept clear of the sidebar.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Item {
    id: aurora
    property real leadingInset: 0

    Rectangle {
        x: aurora.leadingInset
        width: aurora.width - aurora.leadingInset
        height: aurora.height
        opacity: Theme.isDark ? 0.35 : 0.22
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: LumaveilColors.blue }
            GradientStop { position: 0.5; color: LumaveilColors.pink }
            GradientStop { position: 1.0; color: LumaveilColors.teal }
        }
        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }
}
