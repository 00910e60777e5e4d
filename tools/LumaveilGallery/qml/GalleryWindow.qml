import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Gallery

// The gallery: a list of pages (one per QML module) beside the open page, under the window's toolbar.
ToolbarWindow {
    id: root

    property string initialPage: ""

    width: 1280
    height: 800
    visible: true
    title: "Lumaveil Gallery"

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: pageList
            objectName: "galleryPageList"
            Layout.preferredWidth: 180
            Layout.fillHeight: true
            model: GalleryCatalog.pages
            currentIndex: {
                for (let i = 0; i < GalleryCatalog.pages.length; ++i)
                    if (GalleryCatalog.pages[i].component === root.initialPage)
                        return i
                return 0
            }
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                width: ListView.view.width
                text: modelData.title
                highlighted: ListView.isCurrentItem
                onClicked: pageList.currentIndex = index
            }
        }

        Rectangle {
            Layout.preferredWidth: Theme.borderWidth * 2
            Layout.fillHeight: true
            color: Theme.separatorColor
        }

        Loader {
            objectName: "galleryPageLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: pageList.currentIndex >= 0 ? GalleryCatalog.pages[pageList.currentIndex].component + ".qml" : ""
        }
    }
}
