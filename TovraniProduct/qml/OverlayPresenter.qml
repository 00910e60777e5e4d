// Presents the caller's content in the overlay card (no close button) over the area it is given while
// `target`'s boolean `property` is true; `dismiss()` sets that property to false. The overlay springs
// in and out; the content exists only while presented.
//
//     OverlayPresenter {
//         id: helpOverlay
//         anchors.fill: parent
//         target: page
//         property: "showsHelp"
//         HelpCard { onDone: helpOverlay.dismiss() }
//     }
import QtQuick
import Tovrani.Core
import Tovrani.Product
import "qrc:/tovrani/product/foundation"

OverlayPresentation {
    id: root

    default property Component content
    readonly property var presentationSpring: Theme.spring(0.5, 0.8)

    Item {
        id: frame
        objectName: "overlayPresenterFrame"
        anchors.fill: parent
        opacity: root.isPresented ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            SpringAnimation { spring: root.presentationSpring.spring; damping: root.presentationSpring.damping; epsilon: 0.01 }
        }

        Loader {
            anchors.fill: parent
            active: frame.visible
            sourceComponent: OverlayView {
                objectName: "presentedOverlay"
                model: root.model
                cardColor: (Theme.isDark, Theme.materialColor(6))
                cardBorderColor: Qt.rgba(1, 1, 1, Theme.isDark ? 0.12 : 0.2)
                closeButtonColor: Theme.labelColor
                closeGlyphColor: Theme.windowBackgroundColor

                Loader { sourceComponent: root.content }
            }
        }
    }
}
