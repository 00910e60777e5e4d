// The community profile of one user: a loading indicator, the error with "Try Again", or the header
// with the grids of the selected tab (public) or the lock message (private). The page's own bar holds
// the compact header once a grid has scrolled past 120 points, the tab picker and, on one's own page,
// "Edit Profile".
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: page
    objectName: "profilePage"

    property BrowserDestination destination
    property string userId: destination ? ProfilePages.userIdOf(destination) : ""
    // False: the avatar and the aurora stand still.
    property bool animated: true
    readonly property UserProfileViewModel model: ProfilePages.make(userId)

    Component.onCompleted: model.loadProfile()
    Component.onDestruction: model.detach()

    // The bar: compact header, tab picker, "Edit Profile".
    Item {
        id: bar
        objectName: "profileBar"
        z: 2
        // Below the window's title bar.
        y: SafeArea.top
        width: parent.width
        height: 52

        ProfileCompactHeader {
            id: compactHeader
            model: page.model
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            opacity: page.model.showsCompactHeader ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        }
        ProfileTabPicker {
            anchors.centerIn: parent
            tabs: page.model.availableTabs
            selected: page.model.selectedTab
            onPicked: (tab) => page.model.selectedTab = tab
        }
        SettingsPushButton {
            objectName: "editProfileButton"
            visible: page.model.isOwnProfile
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Edit Profile")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Edit Profile")
            onClicked: page.model.beginEditing()
        }
    }

    Item {
        id: content
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 74

        BusyIndicator {
            objectName: "profileLoading"
            anchors.centerIn: parent
            width: 48
            height: 48
            visible: page.model.isLoading
            running: visible
        }

        Column {
            objectName: "profileError"
            visible: page.model.hasError
            anchors.horizontalCenter: parent.horizontalCenter
            y: 100
            width: Math.min(parent.width - 40, 420)
            spacing: 16
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 48
                name: "exclamationmark.triangle"
                color: Theme.secondaryLabelColor
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Failed to load profile")
                font: Theme.title2Font
                color: Theme.labelColor
            }
            Text {
                objectName: "profileErrorMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.model.error
                font: Theme.subheadlineFont
                color: Theme.secondaryLabelColor
            }
            SettingsPushButton {
                objectName: "profileTryAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Try Again")
                onClicked: page.model.loadProfile()
            }
        }

        // Public content: the grid of the selected tab.
        Loader {
            id: grids
            objectName: "profileGrids"
            anchors.fill: parent
            active: !page.model.isLoading && page.model.hasProfile && page.model.isPublicProfile
            visible: active
            sourceComponent: page.model.selectedTab === "Favorites" ? favoritesGrid : page.model.selectedTab === "My Uploads" ? uploadsGrid : submissionsGrid
        }

        // Private content: the header and the lock message.
        Loader {
            objectName: "profilePrivate"
            anchors.fill: parent
            active: !page.model.isLoading && page.model.hasProfile && !page.model.isPublicProfile
            visible: active
            sourceComponent: Flickable {
                clip: true
                contentWidth: width
                contentHeight: privateColumn.height
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                onContentYChanged: page.model.handleScrollOffset(contentY)
                Column {
                    id: privateColumn
                    width: parent.width
                    Loader {
                        width: parent.width
                        sourceComponent: headerSection
                    }
                    Column {
                        width: parent.width
                        topPadding: 40
                        spacing: 16
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            size: 48
                            name: "lock.fill"
                            color: Theme.secondaryLabelColor
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: qsTr("Private Profile")
                            font: Theme.title2Font
                            color: Theme.labelColor
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: qsTr("This profile is private.")
                            font: Theme.subheadlineFont
                            color: Theme.secondaryLabelColor
                        }
                    }
                }
            }
        }

        // The published lumaveils are loading: a large indicator while none are in, else a small one.
        Item {
            objectName: "profileSourceLoading"
            anchors.fill: parent
            visible: !page.model.isLoading && page.model.hasProfile && page.model.dataSource.isLoading
            enabled: false
            BusyIndicator {
                anchors.centerIn: parent
                width: 48
                height: 48
                visible: page.model.dataSource.count === 0
                running: visible
            }
            Rectangle {
                visible: page.model.dataSource.count > 0
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 100
                width: 44
                height: 44
                radius: 12
                color: Theme.controlBackgroundColor
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    running: parent.visible
                }
            }
        }
    }

    // The header as the grids scroll it: the header row over its background.
    Component {
        id: headerSection
        Item {
            implicitHeight: header.height + 10
            height: implicitHeight
            width: parent ? parent.width : 0
            ProfileHeaderBackground {
                model: page.model
                animated: page.animated
                width: parent.width
                height: header.height
            }
            ProfileHeader {
                id: header
                model: page.model
                animated: page.animated
                width: parent.width
            }
        }
    }

    Component {
        id: submissionsGrid
        ProfileLumaveilGrid {
            objectName: "profileSubmissionsGrid"
            pageModel: page.model
            dataSource: page.model.dataSource
            diagnosticsName: "UserProfileSubmissionsGrid"
            emptyStateIcon: "photo.stack"
            emptyStateTitle: page.model.submissionsEmptyTitle
            emptyStateMessage: page.model.submissionsEmptyMessage
            headerContent: headerSection
        }
    }

    Component {
        id: favoritesGrid
        ProfileLumaveilGrid {
            objectName: "profileFavoritesGrid"
            pageModel: page.model
            dataSource: page.model.favoritesDataSource
            diagnosticsName: "UserProfileFavoritesGrid"
            emptyStateIcon: "heart"
            emptyStateTitle: qsTr("No Favorites Yet")
            emptyStateMessage: qsTr("This user hasn't favorited any lumaveils.")
            headerContent: headerSection
            Component.onCompleted: page.model.favoritesAppeared()
        }
    }

    Component {
        id: uploadsGrid
        PaginatedCollectionGrid {
            objectName: "profileUploadsGrid"
            dataSource: page.model.uploadsDataSource
            minItemWidth: 240
            spacing: 10
            pageSize: 60
            layout: 1
            showLoadingIndicator: false
            emptyStateIcon: "square.and.arrow.up"
            emptyStateTitle: qsTr("No Uploads Yet")
            emptyStateMessage: qsTr("Your submission records will appear here.")
            headerContent: headerSection
            horizontalContentPadding: 10
            bottomContentPadding: 0
            onScrollOffsetChange: (offset) => page.model.handleScrollOffset(offset)
            Component.onCompleted: page.model.uploadsAppeared()
            itemDelegate: Component {
                Item {
                    objectName: "profileUploadCard_" + parent.modelItem.id
                    anchors.fill: parent
                    CatalogCardSourceView {
                        anchors.fill: parent
                        title: parent.parent.modelItem.title
                        thumbnailId: parent.parent.modelItem.thumbnailId
                        opacity: 0.9
                    }
                    SubmissionStatusBadge {
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.margins: 10
                        status: parent.parent.modelItem.status
                        rejectionReason: parent.parent.modelItem.rejectionReason
                    }
                }
            }
        }
    }

    ProfileEditSheet {
        parent: Overlay.overlay
        editor: page.model.editor
    }
}
