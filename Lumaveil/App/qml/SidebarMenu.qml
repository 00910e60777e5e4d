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
    onWindowActiveChanged: if (windowActive) keyboardLeft()

    implicitWidth: 180
    // The height of the window's title bar over the column.
    readonly property real topInset: SafeArea.top

    Component {
        id: defaultModel
        SidebarViewModel {}
    }
    Component.onCompleted: if (!model) model = defaultModel.createObject(root)

    // The keyboard: Tab reaches one row (the one the keyboard was last on, else the selected page's,
    // else the first); Up and Down move among the shown rows. The focused row keeps its Tab stop until
    // the focus leaves it (Qt cannot take the stop from the focused item, which then stayed a second
    // stop for good), so the next Tab goes on into the page instead of to a sidebar row.
    property Item keyboardRow: null
    readonly property bool hasSelection: model !== null && (model.selectedRouteID.length > 0 || model.profileSelected)
    function takesTab(row, selected, isFirst) {
        if (row.activeFocus)
            return true
        if (keyboardRow !== null && keyboardRow.visible)
            return keyboardRow === row
        return hasSelection ? selected : isFirst
    }
    function rows() {
        const list = []
        for (const column of [top, bottom])
            for (let i = 0; i < column.children.length; ++i) {
                const item = column.children[i]
                if (item.visible && item.height > 0 && item.activeFocusOnTab !== undefined && item.sidebarRow === true)
                    list.push(item)
            }
        return list
    }
    // Gives the keyboard's focus to the row Tab reaches; false while no row is shown.
    function focusTabRow() {
        const row = rows().find(item => item.activeFocusOnTab)
        if (!row)
            return false
        row.forceActiveFocus(Qt.TabFocusReason)
        return true
    }
    // Once the keyboard has left the sidebar, Tab comes back to the selected page's row, not to a row the
    // arrows passed over. An inactive window only lends the focus out (its row has it back, ring or
    // none): whether the keyboard left is asked again once the window is active.
    function keyboardLeft() {
        if (root.windowActive && !rows().some(item => item.activeFocus)) {
            keyboardRow = null
            pointerMoved = false
        }
    }
    // A click chose a row while a row had the focus: the focus follows the choice, its ring waits for a key.
    property bool pointerMoved: false
    function notePointerChoice() {
        if (rows().some(item => item.activeFocus))
            pointerMoved = true
    }
    property string shownSelection
    // A page chosen elsewhere (a menu, a shortcut, a link) while a row has the focus: the focus and its
    // ring go to the new page's row.
    Connections {
        target: root.model
        function onEntriesChanged() {
            const selection = root.model.selectedRouteID + (root.model.profileSelected ? "#profile" : "")
            if (selection === root.shownSelection)
                return
            root.shownSelection = selection
            const focused = root.rows().find(item => item.activeFocus)
            if (!focused || focused.selected === true)
                return
            const selected = root.rows().find(item => item.selected === true)
            root.keyboardRow = null
            if (selected)
                selected.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    function moveFocus(from, step) {
        const list = rows()
        const next = list[list.indexOf(from) + step]
        if (!next)
            return
        pointerMoved = false
        next.forceActiveFocus(Qt.TabFocusReason)
        keyboardRow = next
    }

    Column {
        id: top
        // The column fills the window's height; its rows start below the title bar.
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 10; rightMargin: 10; topMargin: 10 + root.topInset }
        Repeater {
            model: root.model ? root.model.topRouteIDs : []
            delegate: SidebarItem {
                id: topRow
                required property string modelData
                required property int index
                readonly property bool sidebarRow: true
                width: root.width - 20
                objectName: "sidebarEntry_" + modelData
                title: root.model.titleFor(modelData)
                symbol: root.model.symbolFor(modelData)
                selected: root.model.selectedRouteID === modelData
                windowActive: root.windowActive
                activeFocusOnTab: root.takesTab(topRow, selected, index === 0)
                onActiveFocusChanged: {
                    if (activeFocus)
                        root.keyboardRow = topRow
                    else
                        Qt.callLater(root.keyboardLeft)
                }
                Keys.onUpPressed: root.moveFocus(topRow, -1)
                Keys.onDownPressed: root.moveFocus(topRow, 1)
                // Any key shows the ring again.
                Keys.onReleased: event => { root.pointerMoved = false; event.accepted = false }
                showsRing: !root.pointerMoved
                onPointerTapped: root.notePointerChoice()
                onTapped: root.model.activate(modelData)
            }
        }
    }

    Column {
        id: bottom
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 10; rightMargin: 10; bottomMargin: 10 }

        SidebarUpdateItem {
            id: updateRow
            readonly property bool sidebarRow: true
            objectName: "sidebarUpdate"
            activeFocusOnTab: root.takesTab(updateRow, false, false)
            onActiveFocusChanged: {
                if (activeFocus)
                    root.keyboardRow = updateRow
                else
                    Qt.callLater(root.keyboardLeft)
            }
            Keys.onUpPressed: root.moveFocus(updateRow, -1)
            Keys.onDownPressed: root.moveFocus(updateRow, 1)
            // Any key shows the ring again.
            Keys.onReleased: event => { root.pointerMoved = false; event.accepted = false }
            showsRing: !root.pointerMoved
            onPointerTapped: root.notePointerChoice()
            width: root.width - 20
            visible: root.model && root.model.updateVisible
            height: visible ? implicitHeight : 0
            title: root.model ? root.model.updateTitle : ""
            windowActive: root.windowActive
            onTapped: root.model.openUpdate()
        }

        SidebarProfileItem {
            id: profileRow
            readonly property bool sidebarRow: true
            objectName: "sidebarProfile"
            activeFocusOnTab: root.takesTab(profileRow, selected, false)
            onActiveFocusChanged: {
                if (activeFocus)
                    root.keyboardRow = profileRow
                else
                    Qt.callLater(root.keyboardLeft)
            }
            Keys.onUpPressed: root.moveFocus(profileRow, -1)
            Keys.onDownPressed: root.moveFocus(profileRow, 1)
            // Any key shows the ring again.
            Keys.onReleased: event => { root.pointerMoved = false; event.accepted = false }
            showsRing: !root.pointerMoved
            onPointerTapped: root.notePointerChoice()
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
                id: bottomRow
                required property string modelData
                readonly property bool sidebarRow: true
                width: root.width - 20
                objectName: "sidebarEntry_" + modelData
                title: root.model.titleFor(modelData)
                symbol: root.model.symbolFor(modelData)
                selected: root.model.selectedRouteID === modelData
                windowActive: root.windowActive
                activeFocusOnTab: root.takesTab(bottomRow, selected, false)
                onActiveFocusChanged: {
                    if (activeFocus)
                        root.keyboardRow = bottomRow
                    else
                        Qt.callLater(root.keyboardLeft)
                }
                Keys.onUpPressed: root.moveFocus(bottomRow, -1)
                Keys.onDownPressed: root.moveFocus(bottomRow, 1)
                // Any key shows the ring again.
                Keys.onReleased: event => { root.pointerMoved = false; event.accepted = false }
                showsRing: !root.pointerMoved
                onPointerTapped: root.notePointerChoice()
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
