// The detail column: a navigation stack rooted at the router's base route, with the router's path above.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Item {
    id: content
    objectName: "contentView"

    readonly property ContentViewModel model: AppShell.makeContentViewModel(content)
    // The keyboard's focus to the page on top: the next Tab goes on into it.
    function focusPage() {
        if (model && model.stackItem)
            model.stackItem.focusTopPage()
    }

    ViewControllerWrapper {
        anchors.fill: parent
        viewController: content.model ? content.model.stackItem : null
        fill: true
    }
}
