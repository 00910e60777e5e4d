import QtQuick
import QtQuick.Layouts
import Tovrani.Core

// A window's toolbar: its left and right groups over a translucent bar with a soft shadow and a hairline.
// Hiding fades only the background; the groups stay.
Item {
    id: toolbar
    objectName: "toolbarView"

    required property ToolbarModel model
    readonly property real defaultLeadingPadding: Theme.spacingLarge
    // What the groups keep clear of at the toolbar's left and right edges (the window buttons of a title
    // bar the toolbar fills); the background still reaches the edges.
    property real leadingClearance: 0
    property real trailingClearance: 0

    Item {
        id: frame
        anchors.fill: parent
        anchors.leftMargin: toolbar.model.leading !== undefined && toolbar.model.leading !== null
                            ? toolbar.model.leading : toolbar.defaultLeadingPadding

        Item {
            id: background
            objectName: "toolbarBackground"
            anchors.fill: parent
            opacity: toolbar.model.isHidden ? 0 : 1
            Behavior on opacity {
                NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
            }

            ToolbarBackground {
                anchors.fill: parent
            }
        }

        Item {
            anchors.fill: parent
            anchors.leftMargin: Math.max(12, toolbar.leadingClearance + 12 - frame.x)
            anchors.rightMargin: toolbar.trailingClearance > 0 ? toolbar.trailingClearance + 12 : 12
            clip: true

            RowLayout {
                anchors.fill: parent
                ViewHost {
                    objectName: "toolbarLeading"
                    view: toolbar.model.leadingContent
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: implicitWidth
                    Layout.preferredHeight: implicitHeight
                    opacity: toolbar.model.hasLeadingContent ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
                    }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
                ViewHost {
                    objectName: "toolbarTrailing"
                    view: toolbar.model.trailingContent
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: implicitWidth
                    Layout.preferredHeight: implicitHeight
                    opacity: toolbar.model.hasTrailingContent ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve }
                    }
                }
            }
        }
    }
}
