import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Tovrani.Core
import Tovrani.Product

// The About window's content: the icon, the name, version and credits above a bar with the buttons.
Item {
    id: root
    objectName: "aboutView"

    // Set when the view is shown; empty while the program ships no acknowledgements.
    property string acknowledgementsUrl: ""
    // The acknowledgements window of this view, made at the first press of its button; the view ends it.
    property Window acknowledgementsWindow: null

    implicitWidth: 600
    implicitHeight: panel.height + 1 + bar.height

    Component.onCompleted: acknowledgementsUrl = AboutWindowController.acknowledgementsPath()

    function showAcknowledgements() {
        if (!acknowledgementsWindow) {
            acknowledgementsWindow = acknowledgementsComponent.createObject(root, { url: acknowledgementsUrl })
        }
        acknowledgementsWindow.show()
        const screen = acknowledgementsWindow.screen
        if (screen) {
            acknowledgementsWindow.x = screen.virtualX + (screen.width - acknowledgementsWindow.width) / 2
            acknowledgementsWindow.y = screen.virtualY + (screen.height - acknowledgementsWindow.height) / 2
        }
        acknowledgementsWindow.raise()
        acknowledgementsWindow.requestActivate()
    }

    Component {
        id: acknowledgementsComponent
        AcknowledgementsWindow {}
    }

    VisualEffectView {
        anchors.fill: parent
        material: VisualEffectView.Material.UnderWindowBackground
        blendingMode: VisualEffectView.BlendingMode.BehindWindow
        activeState: VisualEffectView.ActiveState.Active
    }

    Column {
        anchors.fill: parent
        spacing: 0

        Item {
            id: panel
            objectName: "aboutPanel"
            width: parent.width
            height: 234

            VisualEffectView {
                anchors.fill: parent
                material: VisualEffectView.Material.Sidebar
                blendingMode: VisualEffectView.BlendingMode.BehindWindow
                activeState: VisualEffectView.ActiveState.Active
            }

            Item {
                id: iconColumn
                width: 260
                height: parent.height

                Image {
                    objectName: "appIcon"
                    anchors.centerIn: parent
                    width: 194
                    height: 194
                    source: AboutWindowController.appIconURL
                    sourceSize: Qt.size(388, 388)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
            }

            Item {
                anchors.left: iconColumn.right
                anchors.right: parent.right
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                height: parent.height

                Column {
                    anchors.top: parent.top
                    anchors.topMargin: 30
                    width: parent.width
                    spacing: 0

                    // The product's name and version from its bundle, then the credits.
                    Text {
                        objectName: "productName"
                        width: parent.width
                        text: AboutWindowController.productName
                        textFormat: Text.PlainText
                        font.pixelSize: 44
                        font.bold: true
                        font.letterSpacing: -0.8
                        elide: Text.ElideRight
                        color: Theme.labelColor
                    }
                    Text {
                        objectName: "versionText"
                        visible: AboutWindowController.versionText.length > 0
                        width: parent.width
                        leftPadding: 1
                        bottomPadding: 12
                        text: AboutWindowController.versionText
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        color: Theme.labelColor
                    }
                    Text {
                        objectName: "creditText"
                        leftPadding: 1
                        text: AboutWindowController.creditText
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.title3Font.pixelSize > 0 ? Theme.title3Font.pixelSize : 15
                        font.weight: Font.DemiBold
                        color: Theme.secondaryLabelColor
                    }
                }

                Text {
                    objectName: "copyrightText"
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 10
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    text: AboutWindowController.copyrightText
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.secondaryLabelColor
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.separatorColor
        }

        Rectangle {
            id: bar
            width: parent.width
            height: 50
            color: Theme.windowBackgroundColor

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                spacing: 12

                Item { Layout.fillWidth: true }
                Button {
                    objectName: "acknowledgementsButton"
                    visible: root.acknowledgementsUrl.length > 0
                    text: qsTr("Acknowledgements")
                    onClicked: root.showAcknowledgements()
                }
                Button {
                    objectName: "websiteButton"
                    visible: AboutWindowController.websiteURL.toString().length > 0
                    text: qsTr("Visit Website")
                    onClicked: AboutWindowController.openWebsite()
                }
            }
        }
    }
}
