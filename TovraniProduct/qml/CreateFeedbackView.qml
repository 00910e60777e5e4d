import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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
    // type becomes "Bug" (they come in below the fields). The form grows with either, so the view follows
    // each change of the layout until two drawn frames in a row show the item whole. Scrolling by anything else (the
    // user, the keyboard's focus moving on) ends it.
    property Item revealTarget: null
    property int revealedFrames: 0
    property real revealedAt: NaN
    readonly property string errorShown: form.errorMessage
    onErrorShownChanged: reveal(errorShown !== "" ? errorText : null)
    function reveal(item) {
        revealTarget = item
        revealedFrames = 0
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

    function revealPending(drawn) {
        const item = revealTarget
        if (!item)
            return
        // Where the item lies once the fields are laid out, not where it lay before it grew.
        fields.ensurePolished()
        const flick = scroll.contentItem
        if (!isNaN(revealedAt) && Math.abs(flick.contentY - revealedAt) > 0.5) {
            revealTarget = null
            return
        }
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        const bottom = top + item.height + 24
        const end = Math.max(0, flick.contentHeight - flick.height)
        // The item's end in view, its start kept in view when it is taller than the view.
        const target = Math.max(0, Math.min(Math.max(flick.contentY, bottom - flick.height), top - 8, end))
        if (Math.abs(target - flick.contentY) > 0.5) {
            flick.contentY = target
            revealedFrames = 0
        } else if (drawn && item.height > 0 && ++revealedFrames >= 2) {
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
            width: scroll.availableWidth - 48
            x: 24
            y: 24
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                FieldLabel { text: qsTr("Type") }
                Item { Layout.fillWidth: true }
                ComboBox {
                    objectName: "createFeedbackType"
                    model: [qsTr("Feature"), qsTr("Bug")]
                    currentIndex: form.feedbackType === "bug" ? 1 : 0
                    onActivated: index => {
                        form.feedbackType = index === 1 ? "bug" : "feature"
                        if (index === 1)
                            root.reveal(attachmentsSection)
                    }
                    FocusRing { targetRadius: 4 }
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
                    Button {
                        objectName: "createFeedbackAdd"
                        text: qsTr("Add")
                        icon.source: IconRegistry.url("paperclip")
                        enabled: form.canAddFiles
                        onClicked: form.pickFiles()
                        FocusRing { targetRadius: 4 }
                    }
                }
                Rectangle {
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
                            model: form.attachments
                            delegate: RowLayout {
                                required property var modelData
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
                                    objectName: "createFeedbackRemoveFile"
                                    text: qsTr("Remove %1").arg(modelData.filename)
                                    symbol: "xmark"
                                    symbolSize: 11
                                    onClicked: form.removeAttachment(modelData.id)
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
        Button {
            objectName: "createFeedbackCancel"
            text: qsTr("Cancel")
            onClicked: root.dismiss()
            FocusRing { targetRadius: 4 }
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
        Button {
            objectName: "createFeedbackSubmit"
            text: qsTr("Submit")
            highlighted: true
            enabled: form.canSubmit
            onClicked: form.submit()
            FocusRing { targetRadius: 4 }
        }
    }
    Keys.onReturnPressed: if (form.canSubmit) form.submit()
}
