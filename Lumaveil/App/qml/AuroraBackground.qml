// A soft wash of colour behind the window's pages, strongest under the titlebar and fading into the
// window colour further down; kept clear of the sidebar.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Item {
    id: aurora
    property real leadingInset: 0

    Item {
        x: aurora.leadingInset
        width: aurora.width - aurora.leadingInset
        height: aurora.height
        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

        Rectangle {
            anchors.fill: parent
            opacity: Theme.isDark ? 0.30 : 0.20
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Theme.lumaveilBlue }
                GradientStop { position: 0.45; color: Theme.lumaveilPink }
                GradientStop { position: 0.75; color: Theme.lumaveilSalmon }
                GradientStop { position: 1.0; color: Theme.lumaveilTeal }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(Theme.windowBackgroundColor.r, Theme.windowBackgroundColor.g, Theme.windowBackgroundColor.b, 0.0) }
                GradientStop { position: 0.56; color: Theme.windowBackgroundColor }
            }
        }
    }
}
