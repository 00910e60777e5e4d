import QtQuick
import Tovrani.Core

// Places a stack coordinator's controller, filling the space it is given.
ViewControllerWrapper {
    objectName: "stackNavigationView"

    required property StackNavigationCoordinator coordinator

    viewController: coordinator.controller
    fill: true
}
