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

    Dialog {
        id: profileError
        objectName: "profileErrorDialog"
        title: qsTr("Couldn't Open Profile")
        anchors.centerIn: parent
        modal: true
        visible: !!root.profileNavigation && root.profileNavigation.hasNavigationError
        Label { text: root.profileNavigation && root.profileNavigation.hasNavigationError ? root.profileNavigation.alertMessage() : "" }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Try Again")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: root.profileNavigation.retry()
        onRejected: root.profileNavigation.dismissError()
    }
}
