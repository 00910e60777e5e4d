// The action button of a catalog lumaveil: Download, Cancel with its progress ring, Update, or Play
// Lumaveil (a menu of displays when two or more play individually). Two looks: "detail" (white on the
// accent, the detail page and the Discover hero) and "inspector" (a full-width capsule, the Library
// inspector).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.App

Button {
    id: root
    objectName: "downloadLumaveilButton"

    property alias lumaveilId: buttonModel.lumaveilId
    property alias catalogVersion: buttonModel.catalogVersion
    // "detail" or "inspector".
    property string style: "detail"
    readonly property bool isInspector: style === "inspector"
    readonly property DownloadLumaveilButtonModel model: buttonModel
    readonly property color styleColor: isInspector ? Theme.labelColor : "white"

    DownloadLumaveilButtonModel {
        id: buttonModel
    }

    Component.onCompleted: buttonModel.handleAppear()

    // Tab reaches it (a click leaves the focus where it was); Enter or Space presses it.
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    hoverEnabled: true
    implicitHeight: isInspector ? 36 : 40
    leftPadding: isInspector ? 12 : 18
    rightPadding: leftPadding
    Accessible.name: buttonModel.title

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        RowLayout {
            id: label
            objectName: "downloadLumaveilButtonLabel"
            anchors.centerIn: parent
            spacing: 8

            Item {
                objectName: "downloadLumaveilButtonIconArea"
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                SymbolImage {
                    objectName: "downloadLumaveilButtonIcon"
                    anchors.centerIn: parent
                    name: buttonModel.symbolName
                    size: root.isInspector ? 14 : 16
                    color: root.styleColor
                    // Invisible but in place while a download runs.
                    opacity: buttonModel.hasOperation ? 0 : 1
                }
                DetailDownloadProgressRing {
                    objectName: "downloadLumaveilButtonRing"
                    anchors.fill: parent
                    visible: buttonModel.hasOperation
                    indeterminate: !buttonModel.hasProgress
                    progress: buttonModel.progress
                    color: root.styleColor
                    lineWidth: 2
                }
            }
            Text {
                objectName: "downloadLumaveilButtonTitle"
                text: buttonModel.title
                textFormat: Text.PlainText
                font.pixelSize: root.isInspector ? 14 : 16
                font.weight: Font.DemiBold
                color: root.styleColor
            }
        }
    }

    FocusRing {
        objectName: "downloadLumaveilButtonFocusRing"
        targetRadius: root.height / 2
    }

    background: Rectangle {
        implicitHeight: root.implicitHeight
        radius: height / 2
        color: root.isInspector
               ? Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, root.down ? 0.12 : (root.hovered ? 0.08 : 0.05))
               : (root.down ? Theme.accentColorDarker : (root.hovered ? Theme.accentColorLighter : Theme.controlAccentColor))
        border.width: root.isInspector ? 1 : 0
        border.color: Qt.rgba(Theme.labelColor.r, Theme.labelColor.g, Theme.labelColor.b, 0.15)
    }

    onClicked: {
        if (buttonModel.showsDisplayMenu)
            displayMenu.popup(root, 0, root.height)
        else
            buttonModel.handleTap()
    }

    ThemedMenu {
        id: displayMenu
        objectName: "downloadLumaveilDisplayMenu"
        Repeater {
            model: buttonModel.displayMenuItems
            ThemedMenuItem {
                required property var modelData
                objectName: "downloadLumaveilDisplay_" + modelData.name
                text: modelData.name.replace(/&/g, "&&")
                onTriggered: buttonModel.play(modelData.id)
            }
        }
    }
}
