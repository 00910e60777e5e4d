import QtQuick
import Lumaveil.UI

// The dark edge vignette over hero media: a top shade and bands at both sides; the leading band also
// covers the leading inset at full strength. Takes no pointer input.
Item {
    id: root

    property real leadingInset: 0
    readonly property var geometry: Atmosphere.vignette(width, leadingInset)

    Item {
        objectName: "vignetteStack"
        x: -root.geometry.shift
        width: root.geometry.width
        height: root.height

        // The top shade is clear below a third of the height: it covers only the rows it darkens, so a
        // software rasteriser blends no clear pixels over each video frame.
        Rectangle {
            objectName: "vignetteTopShade"
            width: parent.width
            height: parent.height * 0.34
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.22) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            objectName: "vignetteLeadingBand"
            width: root.geometry.leadingBand
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.26) }
                GradientStop { position: root.geometry.leadingSolid; color: Qt.rgba(0, 0, 0, 0.26) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            objectName: "vignetteTrailingBand"
            anchors.right: parent.right
            width: root.geometry.trailingBand
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.24) }
            }
        }
    }
}
