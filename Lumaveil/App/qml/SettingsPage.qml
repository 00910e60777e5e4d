import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

// Settings: the helper card when the helper's systemd unit waits to be enabled, blocked tags and the
// style interests, in one column of at most 680 points.
NavigationScrollView {
    id: root
    objectName: "settingsPage"
    title: qsTr("Settings")
    titleThreshold: 46

    SettingsViewModel {
        id: settings
    }
    BlockedTagsModel {
        id: tagState
    }

    Item {
        width: root.width
        height: column.height + 40
        Column {
            id: column
            width: Math.min(680, root.width - 40)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            spacing: 4

            Text {
                objectName: "settingsTitle"
                width: parent.width
                bottomPadding: 8
                text: qsTr("Settings")
                font.pixelSize: 22
                font.weight: Font.DemiBold
                color: Theme.labelColor
            }
            HelperApprovalCard {
                visible: settings.helperNeeded
                anchors.horizontalCenter: parent.horizontalCenter
                isEnabling: settings.isEnablingHelper
                errorText: settings.helperError
                onEnableHelper: settings.enableHelper()
            }
            Item { visible: settings.helperNeeded; width: 1; height: 8 }
            BlockedTagsSection {
                width: parent.width
            }
            Text {
                objectName: "blockedTagsExplanation"
                visible: tagState.enabled
                x: 4
                width: parent.width - 8
                wrapMode: Text.Wrap
                text: qsTr("Lumaveils containing any of these tags will be hidden across Browse, Search, and Featured.")
                font.pixelSize: 11
                color: Theme.secondaryLabelColor
            }
            Item { width: 1; height: 8 }
            StylePreferencesSection {
                width: parent.width
            }
        }
    }
}
