import QtQuick
import Tovrani.Core

// Places a split coordinator's controller, filling the space it is given; `registerRoutes` (a function
// taking the router) runs each time the view is shown.
ViewControllerWrapper {
    id: view
    objectName: "splitNavigationView"

    required property SplitViewCoordinator coordinator
    property var registerRoutes: null

    viewController: coordinator.controller
    fill: true

    function register() {
        if (view.registerRoutes)
            view.registerRoutes(view.coordinator.router)
    }
    Component.onCompleted: register()
    onVisibleChanged: if (visible) register()
}
