// Behind the profile header: the translucent material, tinted by a slow aurora in the tier's colours
// (shown only for a public profile once its statistics are in).
import QtQuick
import Tovrani.Core
import Tovrani.Product
import Lumaveil.App

Item {
    id: background
    objectName: "profileHeaderBackground"
    required property UserProfileViewModel model
    // False: the aurora stands still.
    property bool animated: true

    Rectangle {
        anchors.fill: parent
        color: Theme.isDark ? Qt.rgba(0.16, 0.16, 0.18, 0.72) : Qt.rgba(0.97, 0.97, 0.98, 0.72)
    }
    AuroraView {
        id: aurora
        objectName: "profileAurora"
        anchors.fill: parent
        spots: background.model.auroraColors
        speed: background.animated ? 0.1 : 0
        rebuildsBands: true
        opacity: background.model.isPublicProfile && !background.model.isLoadingStats ? 0.2 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 800; easing.type: Easing.InOutQuad } }
    }
}
