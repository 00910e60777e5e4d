import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import Tovrani.Core
import Tovrani.Product

// The new-feedback form: type, title, description, e-mail and, for a bug, the picked files and the
// automatic diagnostics. The presenter supplies the surface.
Item {
    id: root
    objectName: "createFeedback"

    signal dismiss()
    signal created()

    implicitWidth: 480
    implicitHeight: 620

    CreateFeedbackModel {
        id: form
        objectName: "createFeedbackForm"
        onCreated: root.created()
        onDismissRequested: root.dismiss()
    }

    // The part that scrolls; the host keeps the keyboard's focus in view inside it.
    readonly property Item scrollView: scroll.contentItem

    // What the form brings into view: the refusal, its last line, or the files of a bug report when the
    // type becomes "Bug" or a file is added (they come in below the fields). The form grows with either,
    // so the view follows each change of the layout until a dozen drawn frames in a row show the item whole.
    // Scrolling by anything else (the user, the keyboard's focus moving on) ends it.
    property Item revealTarget: null
    property int revealedFrames: 0
    // Drawn frames in a row that show the item before the view stops following: a layout that takes in a
    // wrapped line may grow again a few frames after it first looked settled.
    readonly property int settledFrames: 12
    property int pendingFrames: 0
    property real revealedAt: NaN
    readonly property string errorShown: form.errorMessage
    onErrorShownChanged: reveal(errorShown !== "" ? errorText : null)
    function reveal(item) {
        revealTarget = item
        revealedFrames = 0
        pendingFrames = 0
        revealedAt = NaN
        if (item)
            Qt.callLater(root.revealPending, false)
    }
    Connections {
        target: scroll.contentItem
        enabled: root.revealTarget !== null
        function onContentHeightChanged() { Qt.callLater(root.revealPending, false) }
        function onHeightChanged() { Qt.callLater(root.revealPending, false) }
    }
    Connections {
        target: root.revealTarget
        function onHeightChanged() { Qt.callLater(root.revealPending, false) }
        function onYChanged() { Qt.callLater(root.revealPending, false) }
    }
    Connections {
        target: root.Window.window
        enabled: root.revealTarget !== null
        function onFrameSwapped() { root.revealPending(true) }
    }

    // A file removed from the keyboard: the focus goes on to the file that takes its place, else the one
    // before it, else Add (the rows are made anew).
    function removeFile(id, row, fromKeys) {
        form.removeAttachment(id)
        if (fromKeys)
            Qt.callLater(root.focusAfterRemoval, row)
    }
    function focusAfterRemoval(row) {
        const next = fileRepeater.count > 0 ? fileRepeater.itemAt(Math.min(row, fileRepeater.count - 1)) : null
        const target = next ? next.removeButton : addButton
        if (target && target.enabled && target.visible)
            target.forceActiveFocus(Qt.TabFocusReason)
    }
    // A picked file comes in below the fields: the files show with it.
    readonly property int attachmentCount: form.attachments.length
    property int attachmentCountShown: 0
    onAttachmentCountChanged: {
        if (attachmentCount > attachmentCountShown)
            reveal(attachmentsSection)
        attachmentCountShown = attachmentCount
    }

    function holds(ancestor, item) {
        for (let it = item; it; it = it.parent)
            if (it === ancestor)
                return true
        return false
    }
    function revealPending(drawn) {
        const item = revealTarget
        if (!item)
            return
        // Where the item lies now: the layout is not polished from here (that would run its pass inside a
        // change it is taking in); the frames that follow bring the view after it.
        const flick = scroll.contentItem
        if (!isNaN(revealedAt) && Math.abs(flick.contentY - revealedAt) > 0.5) {
            revealTarget = null
            return
        }
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        const bottom = top + item.height + 24
        const end = Math.max(0, flick.contentHeight - flick.height)
        // The keyboard's focus inside the form stays in view: the view goes no further than its top.
        let limit = end
        const focus = root.Window.activeFocusItem
        if (focus && root.holds(flick.contentItem, focus))
            limit = Math.max(0, Math.min(end, focus.mapToItem(flick.contentItem, 0, 0).y - 8))
        // The item's end in view, its start kept in view when it is taller than the view.
        const target = Math.max(0, Math.min(Math.max(flick.contentY, bottom - flick.height), top - 8, limit))
        // Whole in view (its start, when it is taller), or as far as the focus lets it: until then the form
        // has not grown to hold it yet, and the view follows the next change of its layout.
        const shown = item.height > 0 && top - 8 >= flick.contentY - 0.5
            && (bottom <= flick.contentY + flick.height + 0.5 || bottom - top + 8 > flick.height || (limit < end && target >= limit - 0.5))
        if (Math.abs(target - flick.contentY) > 0.5) {
            flick.contentY = target
            revealedFrames = 0
        } else if (drawn && shown && ++revealedFrames >= settledFrames) {
            revealTarget = null
            return
        } else if (drawn && !shown && ++pendingFrames > 120) {
            // A layout that never holds it: the view stops following.
            revealTarget = null
            return
        }
        revealedAt = flick.contentY
        if (root.Window.window)
            root.Window.window.update()
    }

    component FieldLabel: Text {
        font.pixelSize: 13
        font.weight: Font.Medium
        color: Theme.labelColor
    }
    // The bordered push button in the Theme's colours (the controls style's own is grey in dark and looks
    // like the default button).
    component BorderedButton: T.Button {
        id: bordered
        // A symbol's name (IconRegistry) before the title.
        property string symbol
        implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: 28
        leftPadding: 12
        rightPadding: 12
        spacing: 6
        hoverEnabled: true
        font.pixelSize: 13
        contentItem: Row {
            spacing: bordered.spacing
            opacity: bordered.enabled ? 1 : 0.45
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: bordered.symbol !== ""
                name: bordered.symbol
                size: 13
                color: Theme.labelColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: bordered.text
                font: bordered.font
                color: Theme.labelColor
            }
        }
        background: Rectangle {
            implicitHeight: 28
            radius: 6
            color: bordered.down ? (Theme.isDark ? Qt.rgba(1, 1, 1, 0.28) : "#e4e4e4") : (Theme.isDark ? Qt.rgba(1, 1, 1, 0.17) : "#ffffff")
            border.width: Theme.isDark ? 0 : 0.5
            border.color: Qt.rgba(0, 0, 0, 0.22)
            opacity: bordered.enabled ? 1 : 0.6
        }
        FocusRing { targetRadius: 6 }
        // Return presses it as Space does (the form's own Return is Submit).
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }

    Item {
        id: headerRow
        width: parent.width
        height: 56
        Text {
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Submit Feedback")
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Theme.labelColor
        }
        FeedbackIconButton {
            objectName: "createFeedbackClose"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Close")
            symbol: "xmark.circle.fill"
            symbolSize: 20
            onClicked: root.dismiss()
        }
    }
    Rectangle {
        id: topDivider
        anchors.top: headerRow.bottom
        width: parent.width
        height: 1
        color: Theme.separatorColor
    }
    ScrollView {
        id: scroll
        objectName: "createFeedbackScroll"
        anchors.top: topDivider.bottom
        anchors.bottom: bottomDivider.top
        width: parent.width
        enabled: !form.isSubmitting
        contentWidth: availableWidth
        // The column's margins are part of what scrolls, so its last line can reach the view.
        contentHeight: fields.implicitHeight + 48
        // The bar shows whenever there is more below or above, not only while scrolling.
        ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

        ColumnLayout {
            id: fields
            // The view's own width, not what its scroll bar leaves: the bar comes with the form's height,
            // which follows the lines this width wraps, and the layout would never settle.
            width: scroll.width - 48
            x: 24
            y: 24
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                FieldLabel { text: qsTr("Type") }
                Item { Layout.fillWidth: true }
                ComboBox {
                    id: typePicker
                    objectName: "createFeedbackType"
                    model: [qsTr("Feature"), qsTr("Bug")]
                    currentIndex: form.feedbackType === "bug" ? 1 : 0
                    onActivated: index => {
                        form.feedbackType = index === 1 ? "bug" : "feature"
                        if (index === 1)
                            root.reveal(attachmentsSection)
                    }
                    implicitWidth: 130
                    implicitHeight: 28
                    leftPadding: 10
                    rightPadding: 28
                    font.pixelSize: 13
                    FocusRing { targetRadius: 6 }
                    // Drawn in the Theme's colours, as the app's other pickers are (the controls style's own
                    // stays light in dark).
                    background: Rectangle {
                        radius: 6
                        color: Theme.controlBackgroundColor
                        border.width: 1
                        border.color: Theme.separatorColor
                    }
                    contentItem: Text {
                        text: typePicker.displayText
                        font: typePicker.font
                        color: Theme.labelColor
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                    indicator: SymbolImage {
                        x: typePicker.width - width - 10
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.up.chevron.down"
                        color: Theme.secondaryLabelColor
                        size: 10
                    }
                    delegate: ItemDelegate {
                        id: typeRow
                        required property int index
                        required property string modelData
                        width: ListView.view ? ListView.view.width : implicitWidth
                        implicitHeight: 26
                        highlighted: typePicker.highlightedIndex === index
                        leftPadding: 8
                        text: modelData
                        contentItem: Text {
                            text: typeRow.text
                            font: typePicker.font
                            color: typeRow.highlighted ? "white" : Theme.labelColor
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            radius: 4
                            color: typeRow.highlighted ? Theme.selectedContentBackgroundColor : "transparent"
                        }
                    }
                    popup: Popup {
                        y: typePicker.height + 2
                        width: typePicker.width
                        padding: 4
                        implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
                        contentItem: ListView {
                            clip: true
                            implicitHeight: contentHeight
                            model: typePicker.popup.visible ? typePicker.delegateModel : null
                            currentIndex: typePicker.highlightedIndex
                        }
                        background: Rectangle {
                            radius: 6
                            color: Theme.controlBackgroundColor
                            border.width: 1
                            border.color: Theme.separatorColor
                        }
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                FieldLabel { text: qsTr("Title") }
                TextField {
                    objectName: "createFeedbackTitle"
                    Layout.fillWidth: true
                    placeholderText: form.titlePlaceholder
                    text: form.title
                    onTextEdited: form.title = text
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                FieldLabel { text: qsTr("Description") }
                TextArea {
                    objectName: "createFeedbackDescription"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 100
                    wrapMode: TextEdit.Wrap
                    padding: 8
                    text: form.descriptionText
                    onTextChanged: if (text !== form.descriptionText) form.descriptionText = text
                    color: Theme.labelColor
                    FocusRing { targetRadius: 6 }
                    background: Rectangle {
                        radius: 6
                        color: Qt.alpha(Theme.quaternaryLabelColor, Theme.quaternaryLabelColor.a * 0.5)
                        border.width: 1
                        border.color: Qt.alpha(Theme.secondaryLabelColor, 0.2)
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                FieldLabel { text: qsTr("Email") }
                TextField {
                    objectName: "createFeedbackEmail"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Optional")
                    text: form.email
                    onTextEdited: form.email = text
                }
            }
            ColumnLayout {
                id: attachmentsSection
                objectName: "createFeedbackAttachments"
                visible: form.feedbackType === "bug"
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    objectName: "createFeedbackAttachFiles"
                    Layout.fillWidth: true
                    FieldLabel { text: qsTr("Attach Files") }
                    Item { Layout.fillWidth: true }
                    BorderedButton {
                        id: addButton
                        objectName: "createFeedbackAdd"
                        text: qsTr("Add")
                        symbol: "paperclip"
                        enabled: form.canAddFiles
                        onClicked: form.pickFiles()
                    }
                }
                Rectangle {
                    objectName: "createFeedbackFiles"
                    Layout.fillWidth: true
                    implicitHeight: fileRows.implicitHeight + 20
                    radius: 6
                    color: Qt.alpha(Theme.quaternaryLabelColor, Theme.quaternaryLabelColor.a * 0.35)
                    Column {
                        id: fileRows
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 6
                        Repeater {
                            id: fileRepeater
                            model: form.attachments
                            delegate: RowLayout {
                                required property var modelData
                                required property int index
                                readonly property Item removeButton: removeFile
                                width: fileRows.width
                                spacing: 8
                                Icon { name: "doc"; size: 13; color: Theme.secondaryLabelColor }
                                Text {
                                    Layout.fillWidth: true
                                    text: modelData.filename
                                    textFormat: Text.PlainText
                                    elide: Text.ElideMiddle
                                    font.pixelSize: 12
                                    color: Theme.labelColor
                                }
                                Text { text: modelData.sizeText; font.pixelSize: 12; color: Theme.secondaryLabelColor }
                                FeedbackIconButton {
                                    id: removeFile
                                    objectName: "createFeedbackRemoveFile"
                                    text: qsTr("Remove %1").arg(modelData.filename)
                                    symbol: "xmark"
                                    symbolSize: 11
                                    onClicked: root.removeFile(modelData.id, index, removeFile.activeFocus)
                                }
                            }
                        }
                        RowLayout {
                            width: fileRows.width
                            spacing: 8
                            Icon { name: "doc.text.magnifyingglass"; size: 13; color: Theme.secondaryLabelColor }
                            Text { Layout.fillWidth: true; text: qsTr("Recent app logs, crashes and diagnostics"); font.pixelSize: 12; color: Theme.labelColor }
                            Text { text: qsTr("Automatic"); font.pixelSize: 12; color: Theme.secondaryLabelColor }
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: qsTr("Includes up to 3 app crashes from the last 7 days when available and within upload limits. Logs, crash reports and attached files are only visible to Tovrani support.")
                    font.pixelSize: 11
                    color: Theme.secondaryLabelColor
                }
                Text {
                    visible: form.attachmentValidationMessage !== ""
                    text: form.attachmentValidationMessage
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.redColor
                }
                Text {
                    visible: !form.canAddFiles
                    text: qsTr("Maximum of %1 files reached.").arg(3)
                    font.pixelSize: 11
                    color: Theme.secondaryLabelColor
                }
            }
            Text {
                id: errorText
                objectName: "createFeedbackError"
                visible: form.errorMessage !== ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: form.errorMessage
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.redColor
            }
        }
    }
    Rectangle {
        id: bottomDivider
        anchors.bottom: footer.top
        width: parent.width
        height: 1
        color: Theme.separatorColor
    }
    RowLayout {
        id: footer
        anchors.bottom: parent.bottom
        x: 20
        width: parent.width - 40
        height: 64
        BorderedButton {
            objectName: "createFeedbackCancel"
            text: qsTr("Cancel")
            onClicked: root.dismiss()
        }
        Item { Layout.fillWidth: true }
        BusyIndicator {
            visible: form.isSubmitting
            running: visible
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        Text {
            visible: form.isSubmitting && form.isCollectingLogs
            text: qsTr("Collecting logs...")
            font.pixelSize: 12
            color: Theme.secondaryLabelColor
        }
        ProminentButton {
            objectName: "createFeedbackSubmit"
            text: qsTr("Submit")
            enabled: form.canSubmit
            onClicked: form.submit()
        }
    }
    Keys.onReturnPressed: if (form.canSubmit) form.submit()
}
