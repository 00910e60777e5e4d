import QtQuick
import Tovrani.Product
import "qrc:/tovrani/product/foundation"

// Put over the main window's content: shows NoticeManager's current notice as a card in the middle.
Item {
    id: root
    objectName: "noticeOverlay"

    readonly property bool presenting: NoticeManager.showNotice && NoticeManager.currentNotice.id !== undefined

    Loader {
        anchors.fill: parent
        active: root.presenting
        sourceComponent: OverlayView {
            model: NoticeManager.overlayModel
            NoticeView {
                notice: NoticeManager.currentNotice
                onDismiss: NoticeManager.dismissCurrentNotice()
                onAction: NoticeManager.handleAction()
            }
        }
    }
}
