// The now-playing bar's row over the bottom of the page area: clear of the sidebar and of the inspector,
// pushed below the window's edge and faded out on the editor page.
import QtQuick
import QtQuick.Layouts
import Lumaveil.App

Item {
    id: row
    objectName: "nowPlayingRow"

    required property AppNavigationModel navigation

    height: navigation.hudHeight
    anchors.bottomMargin: navigation.hudBottomMargin
    opacity: navigation.hudOpacity
    // Hidden, its buttons take no focus: at once when it starts to fade out, wholly once it has.
    enabled: navigation.hudOpacity > 0
    visible: opacity > 0

    Behavior on anchors.bottomMargin { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "hudLeadingSpacer"
            Layout.preferredWidth: row.navigation.hudLeadingWidth
            Layout.fillHeight: true
            Behavior on Layout.preferredWidth { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        }
        // The HUD bar takes the space between the spacers.
        HUDBar {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Item {
            objectName: "hudTrailingSpacer"
            Layout.preferredWidth: row.navigation.inspectorWidth
            Layout.fillHeight: true
            Behavior on Layout.preferredWidth { SpringAnimation { spring: 4; damping: 0.4 } }
        }
    }
}
