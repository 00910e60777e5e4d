import QtQuick
import Tovrani.Core
import Tovrani.Product
import "qrc:/tovrani/product/foundation"

// Put over the main window's content: shows NoticeManager's current notice as a card in the middle.
Item {
    id: root
    objectName: "noticeOverlay"

    readonly property bool presenting: NoticeManager.showNotice && NoticeManager.currentNotice.id !== undefined

    // Modal for the keyboard too: while the card shows, Tab and Shift+Tab go round its controls, no key
    // reaches what lies beneath and Escape does what the close button does; once it goes, the focus is back
    // where it was.
    ModalFocusScope {
        objectName: "noticeKeys"
        anchors.fill: parent
        active: root.presenting
        returnsFocus: true
        onEscapePressed: NoticeManager.overlayModel.pressClose()

        Loader {
            anchors.fill: parent
            active: root.presenting
            sourceComponent: OverlayView {
                model: NoticeManager.overlayModel
                cardColor: (Theme.isDark, Theme.materialColor(6))
                cardBorderColor: Qt.rgba(1, 1, 1, Theme.isDark ? 0.12 : 0.2)
                closeButtonColor: Theme.labelColor
                closeGlyphColor: Theme.windowBackgroundColor
                closeFocusRing: Component { FocusRing { targetRadius: 11 } }
                NoticeView {
                    notice: NoticeManager.currentNotice
                    onDismiss: NoticeManager.dismissCurrentNotice()
                    onAction: NoticeManager.handleAction()
                }
            }
        }
    }
}
