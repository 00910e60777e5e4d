import QtQuick
import Tovrani.Core
import Tovrani.Product

// A custom or content page's action block: the validation message (or the content page's message row)
// above the button, aligned by the configuration's action alignment.
Item {
    id: block

    required property OnboardingPager pager
    required property int index
    required property OnboardingViewConfiguration configuration
    // The content page's fixed 16-point message row, present while its message shows or its space is reserved.
    property bool usesMessageRow: false

    // Every binding over the pager's functions reads its revision in a way that is evaluated, so that it
    // depends on it (the comma form is not: the value of its left side is unused).
    readonly property bool showsMessage: pager.revision >= 0 && pager.showsValidationMessage(index)
    readonly property bool hasRow: usesMessageRow ? pager.revision >= 0 && pager.hasMessageRow(index) : showsMessage
    readonly property int horizontalAlignment: configuration.actionAlignment & Qt.AlignHorizontal_Mask

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: button.width
        x: block.horizontalAlignment & Qt.AlignLeft ? 0
            : block.horizontalAlignment & Qt.AlignRight ? block.width - width : (block.width - width) / 2
        spacing: block.configuration.validationSpacing

        Text {
            objectName: "onboardingValidationMessage"
            visible: block.hasRow
            width: parent.width
            height: block.usesMessageRow ? 16 : implicitHeight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: block.usesMessageRow ? 1 : undefined
            elide: block.usesMessageRow ? Text.ElideRight : Text.ElideNone
            wrapMode: block.usesMessageRow ? Text.NoWrap : Text.Wrap
            text: block.usesMessageRow ? (block.pager.revision >= 0 ? block.pager.messageRowText(block.index) : "")
                                       : (block.showsMessage ? block.pager.messageRowText(block.index) : "")
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.secondaryLabelColor
            opacity: block.showsMessage ? 1 : 0
            Accessible.ignored: !block.showsMessage
        }
        OnboardingPageButton {
            id: button
            pager: block.pager
            index: block.index
            configuration: block.configuration
            offeredWidth: block.width
        }
    }
}
