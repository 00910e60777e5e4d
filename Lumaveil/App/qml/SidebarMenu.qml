// The sidebar column: page entries at the top, the update badge, Profile, Feedback and Settings at the
// bottom. All logic lives in SidebarViewModel.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

Item {
    id: root
    objectName: "sidebarMenu"

    // Handed in by tests; otherwise one over the application's services.
    property SidebarViewModel model: null
    readonly property ProfileNavigationModel profileNavigation: model ? model.profileNavigation : null
    readonly property bool windowActive: Window.active

    implicitWidth: 180

    Component {
        id: defaultModel
        SidebarViewModel {}
    }
    Component.onCompleted: if (!model) model = defaultModel.createObject(root)

    Column {
        id: top
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 10; rightMargin: 10; topMargin: 10 }
        Repeater {
            model: root.model ? root.model.topRouteIDs : []
            delegate: SidebarItem {
                required property string modelData
                width: root.width - 20
                objectName: "sidebarEntry_" + modelData
                title: root.model.titleFor(modelData)
                symbol: root.model.symbolFor(modelData)
                selected: root.model.selectedRouteID === modelData
                windowActive: root.windowActive
                onTapped: root.model.activate(modelData)
            }
        }
    }

    Column {
        id: bottom
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 10; rightMargin: 10; bottomMargin: 10 }

        SidebarUpdateItem {
            objectName: "sidebarUpdate"
            width: root.width - 20
            visible: root.model && root.model.updateVisible
            height: visible ? implicitHeight : 0
            title: root.model ? root.model.updateTitle : ""
            windowActive: root.windowActive
            onTapped: root.model.openUpdate()
        }

        SidebarProfileItem {
            objectName: "sidebarProfile"
            width: root.width - 20
            selected: root.model && root.model.profileSelected
            opening: root.profileNavigation && root.profileNavigation.isOpening
            ringColors: root.model ? root.model.ringColors : []
            avatarImage: root.model ? root.model.avatarImage : undefined
            hasAvatar: root.model !== null && root.model.hasAvatar
            windowActive: root.windowActive
            onTapped: root.model.openProfile()
        }

        Repeater {
            model: root.model ? root.model.bottomRouteIDs : []
            delegate: SidebarItem {
                required property string modelData
                width: root.width - 20
                objectName: "sidebarEntry_" + modelData
                title: root.model.titleFor(modelData)
                symbol: root.model.symbolFor(modelData)
                selected: root.model.selectedRouteID === modelData
                windowActive: root.windowActive
                onTapped: root.model.activate(modelData)
            }
        }
    }

    // Over the whole window, centred in it (the sidebar column is narrower than the alert).
    Dialog {
        id: profileError
        objectName: "profileErrorDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 300
        modal: true
        padding: 20
        topPadding: 18
        visible: !!root.profileNavigation && root.profileNavigation.hasNavigationError
        background: Rectangle {
            radius: 10
            color: (Theme.isDark, Theme.materialColor(6))
            border.width: 1
            border.color: Theme.separatorColor
        }
        header: null
        contentItem: Column {
            spacing: 6
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Couldn't Open Profile")
                font.pixelSize: 13
                font.weight: Font.Bold
                color: Theme.labelColor
            }
            Text {
                objectName: "profileErrorMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.profileNavigation && root.profileNavigation.hasNavigationError ? root.profileNavigation.alertMessage() : ""
                font.pixelSize: 11
                color: Theme.labelColor
            }
        }
        footer: DialogButtonBox {
            alignment: Qt.AlignHCenter
            spacing: 8
            padding: 16
            topPadding: 0
            background: null
            ProminentButton {
                objectName: "profileErrorTryAgain"
                text: qsTr("Try Again")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            SettingsPushButton {
                objectName: "profileErrorCancel"
                implicitHeight: 28
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: root.profileNavigation.retry()
        onRejected: root.profileNavigation.dismissError()
    }
}
