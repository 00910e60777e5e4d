import QtQuick
import Tovrani.Core
import Lumaveil.App

// Personalize Discover: the compact style picker (no fewer than three) beside its explanation.
SettingsGroupBox {
    id: root
    objectName: "stylePreferencesSection"

    StylePreferencesModel {
        id: styles
    }
    Component.onCompleted: styles.appear()
    Component.onDestruction: styles.disappear()

    Item {
        width: parent.width
        height: Math.max(texts.implicitHeight, picker.implicitHeight)
        Column {
            id: texts
            width: parent.width - picker.width - 16
            spacing: 3
            Text {
                text: qsTr("Personalize Discover")
                font.pixelSize: 13
                color: Theme.labelColor
            }
            Text {
                width: parent.width
                text: qsTr("Pick a minimum of 3 styles that fit your taste.")
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Theme.secondaryLabelColor
            }
        }
        StylePickerView {
            id: picker
            anchors.right: parent.right
            width: Math.min(340, root.width * 0.6)
            compact: true
            chips: styles.chips
            onToggled: interestId => styles.toggle(interestId)
        }
    }
}
