// The whole content of the main window.
import QtQuick
import Lumaveil.App

AppNavigationView {
    objectName: "appRootView"
}
