// The detail column: a navigation stack rooted at the router's base route, with the router's path above.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Item {
    id: content
    objectName: "contentView"

    readonly property ContentViewModel model: AppShell.makeContentViewModel(content)

    ViewControllerWrapper {
        anchors.fill: parent
        viewController: content.model ? content.model.stackItem : null
        fill: true
    }
}
