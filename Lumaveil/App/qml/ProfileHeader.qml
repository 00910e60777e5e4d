// The profile header: the avatar (plain while the statistics load, then tier-ringed), the badge row,
// name and bio, the points with their explanation, and the five counters; a divider beneath.
import QtQuick
import QtQuick.Controls
import Tovrani.Core
import Lumaveil.App

Column {
    id: header
    objectName: "profileHeader"
    required property UserProfileViewModel model
    // False: the avatar's decoration stands still.
    property bool animated: true
    // Too narrow for name and statistics side by side (the name would get under 200 points): the
    // statistics move under the name, right-aligned, and the row grows instead of overlapping.
    readonly property bool stacked: width < 32 + 110 + 18 + 200 + 18 + stats.implicitWidth + 48
    // The avatar and name band: 140 points unless a wrapped name needs more.
    readonly property real topHeight: Math.max(140, identity.implicitHeight + 24)
    spacing: 0

    Item {
        id: row
        width: header.width
        height: header.topHeight + (header.stacked ? stats.implicitHeight + 16 : 0)

        // Avatar section, 110 × 120, raised by 12.
        Item {
            id: avatarSection
            objectName: "profileAvatarSection"
            x: 32
            y: (header.topHeight - height) / 2 - 12
            width: 110
            height: 120

            ProfileAvatarPicture {
                objectName: "profileLoadingAvatar"
                anchors.centerIn: parent
                width: 80
                height: 80
                opacity: header.model.isLoadingStats ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 350 } }
                image: header.model.avatarImage
                hasImage: header.model.hasAvatar && header.model.isPublicProfile
            }
            TieredAvatarView {
                objectName: "profileTieredAvatar"
                anchors.centerIn: parent
                size: 80
                tier: header.model.tier
                animated: header.animated
                image: header.model.avatarImage
                hasImage: header.model.hasAvatar && header.model.isPublicProfile
                scale: header.model.isLoadingStats ? 0.00001 : 1
                opacity: header.model.isLoadingStats ? 0 : 1
                visible: opacity > 0
                Behavior on scale { NumberAnimation { duration: 600; easing.type: Easing.OutBack } }
                Behavior on opacity { NumberAnimation { duration: 350 } }
            }
        }

        // Identity column.
        Column {
            id: identity
            objectName: "profileIdentity"
            visible: header.model.hasProfile
            anchors.left: avatarSection.right
            anchors.leftMargin: 18
            anchors.right: header.stacked ? parent.right : stats.left
            anchors.rightMargin: header.stacked ? 48 : 18
            y: (header.topHeight - implicitHeight) / 2
            spacing: 6

            Item {
                objectName: "profileBadgeRow"
                visible: header.model.isPublicProfile && !header.model.isLoadingStats
                width: tierButton.implicitWidth
                height: tierButton.implicitHeight
                ProfileTierBadge {
                    id: tierButton
                    objectName: "profileTierBadge"
                    tierName: header.model.tierName
                    colors: header.model.badgeColors
                    TapHandler { onTapped: header.model.toggleTierPointsInfo() }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    ProfilePointsPopover {
                        objectName: "tierPointsPopover"
                        y: parent.height + 6
                        tierRows: header.model.tierRows
                        visible: header.model.showPointsInfoFromTier
                        onClosed: header.model.showPointsInfoFromTier = false
                    }
                }
            }
            Text {
                objectName: "profileDisplayName"
                width: parent.width
                wrapMode: Text.Wrap
                text: header.model.headerDisplayName
                font.pixelSize: Theme.titleFont.pixelSize
                font.weight: Font.Bold
                color: Theme.labelColor
            }
            Text {
                objectName: "profileBio"
                visible: text.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                text: header.model.bio
                font: Theme.calloutFont
                color: Theme.secondaryLabelColor
            }
        }

        // Statistics column.
        Column {
            id: stats
            objectName: "profileStats"
            anchors.right: parent.right
            anchors.rightMargin: 48
            y: header.stacked ? header.topHeight - 8 : (header.topHeight - implicitHeight) / 2
            spacing: 12

            Column {
                anchors.right: parent.right
                spacing: 2
                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.max(pointsShimmer.visible ? 120 : 0, pointsRow.implicitWidth)
                    height: Math.max(36, pointsRow.implicitHeight)
                    ProfileShimmerPlaceholder {
                        id: pointsShimmer
                        objectName: "pointsShimmer"
                        anchors.centerIn: parent
                        visible: header.model.isLoadingStats && header.model.isPublicProfile
                        blockWidth: 120
                        blockHeight: 36
                    }
                    Row {
                        id: pointsRow
                        objectName: "pointsRow"
                        visible: !pointsShimmer.visible
                        anchors.centerIn: parent
                        spacing: 4
                        ProfileDiamondSymbol {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.verticalCenterOffset: 1
                            size: 24
                            horizontal: true
                            colors: header.model.isPublicProfile ? header.model.badgeColors : [Theme.labelColor]
                        }
                        Text {
                            id: pointsValue
                            objectName: "pointsValue"
                            anchors.verticalCenter: parent.verticalCenter
                            property real shown: header.model.displayPoints
                            Behavior on shown {
                                enabled: header.model.countsUp
                                NumberAnimation { duration: 800; easing.type: Easing.OutCubic }
                            }
                            text: header.model.isPublicProfile ? String(Math.round(shown)) : "-"
                            font.pixelSize: 36
                            font.weight: Font.Bold
                            color: header.model.isPublicProfile && header.model.badgeColors.length > 0 ? header.model.badgeColors[0] : Theme.labelColor
                        }
                        Item {
                            objectName: "pointsInfoButton"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            Icon {
                                anchors.fill: parent
                                size: 14
                                name: "questionmark.circle"
                                color: Qt.rgba(Theme.secondaryLabelColor.r, Theme.secondaryLabelColor.g, Theme.secondaryLabelColor.b, 0.7)
                            }
                            TapHandler { onTapped: header.model.toggleButtonPointsInfo() }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            ProfilePointsPopover {
                                objectName: "buttonPointsPopover"
                                x: -width + parent.width + 10
                                y: parent.height + 6
                                tierRows: header.model.tierRows
                                visible: header.model.showPointsInfoFromButton
                                onClosed: header.model.showPointsInfoFromButton = false
                            }
                        }
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Points")
                    font: Theme.captionFont
                    color: Theme.secondaryLabelColor
                }
            }

            Row {
                objectName: "profileStatsRow"
                anchors.right: parent.right
                spacing: 16
                Repeater {
                    model: [qsTr("Uploads"), qsTr("Downloads"), qsTr("Likes")]
                    ProfileStatItem {
                        required property string modelData
                        required property int index
                        label: modelData
                        value: header.model.statValues[index]
                        loading: header.model.isLoadingStats && header.model.isPublicProfile
                        countsUp: header.model.countsUp && index > 0
                    }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 24
                    color: Theme.separatorColor
                }
                Repeater {
                    model: [qsTr("Library"), qsTr("Favorites")]
                    ProfileStatItem {
                        required property string modelData
                        required property int index
                        label: modelData
                        value: header.model.statValues[index + 3]
                        loading: header.model.isLoadingStats && header.model.isPublicProfile
                        countsUp: header.model.countsUp
                    }
                }
            }
        }
    }
    Rectangle {
        width: header.width
        height: 1
        color: Theme.separatorColor
        opacity: 0.8
    }
}
