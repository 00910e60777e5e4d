// The toolbar form of the profile header: a 22-point ringed avatar, the name and (once the statistics
// are in) the compact tier badge. It takes no input.
import QtQuick
import Tovrani.Core
import Lumaveil.App

Row {
    id: compact
    objectName: "profileCompactHeader"
    required property UserProfileViewModel model
    spacing: 6
    enabled: false

    Item {
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        ProfileAvatarPicture {
            anchors.fill: parent
            image: compact.model.avatarImage
            hasImage: compact.model.hasAvatar
            outlined: false
        }
        TieredAvatarRing {
            objectName: "compactTierRing"
            anchors.fill: parent
            diameter: 22
            lineWidth: 1.5
            colors: compact.model.ringColors
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: compact.model.headerDisplayName
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.labelColor
    }
    ProfileTierBadge {
        objectName: "compactTierBadge"
        anchors.verticalCenter: parent.verticalCenter
        visible: !compact.model.isLoadingStats
        compact: true
        tierName: compact.model.tierName
        colors: compact.model.badgeColors
    }
}
