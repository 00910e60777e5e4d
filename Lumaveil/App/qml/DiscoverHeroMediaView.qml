// The media of one hero page: its thumbnail (a shimmering placeholder while it loads), and over it the
// looping preview once that plays. The page whose preview the player has loaded hosts the player beneath
// the thumbnail until its first frame, so the engine can open the file without showing an empty player.
import QtQuick
import Tovrani.Core
import Lumaveil.UI
import Lumaveil.App

Item {
    id: root
    objectName: "discoverHeroMedia_" + (item ? item.id : "")

    required property var item
    required property DiscoverHeroMediaStore mediaStore

    readonly property string thumbnailURL: mediaStore.imageRevision, item ? mediaStore.thumbnailURL(item.thumbnailId) : ""
    readonly property string previewAssetID: item ? item.previewAssetID : ""
    readonly property bool previewAllowed: !LumaveilPerformanceIsolation.discoverPerfModeContains("noHeroPreview")
    readonly property bool previewActive: previewAllowed && mediaStore.activePreviewAssetID === previewAssetID && previewAssetID.length > 0
    readonly property bool hostsPlayer: previewAllowed && previewAssetID.length > 0
                                        && mediaStore.previewPlaybackController.currentAssetID === previewAssetID
    // The preview has presented a frame: the player (drawn without blending from then on) covers the view.
    readonly property bool showsOpaqueVideo: previewActive && hostsPlayer
    readonly property bool isLoading: item !== null && item !== undefined && item.thumbnailId.length > 0 && thumbnailURL.length === 0
                                      && !(mediaStore.imageRevision, mediaStore.isThumbnailCompleted(item.thumbnailId)) && !previewActive

    // Under the opaque base: hidden while pending, shown when the base fades out. The host stays while
    // the page changes, so the player's view moves between pages without leaving the window.
    DiscoverHeroPreviewPlayer {
        objectName: root.hostsPlayer ? "discoverHeroPreviewPlayer" : "discoverHeroPreviewStandby"
        anchors.fill: parent
        hosts: root.hostsPlayer
        controller: root.mediaStore.previewPlaybackController
    }

    Item {
        id: base
        anchors.fill: parent
        z: 1

        Rectangle {
            objectName: "discoverHeroPlaceholder"
            anchors.fill: parent
            visible: picture.status !== Image.Ready
            color: Theme.windowBackgroundColor
            Shimmer {
                anchors.centerIn: parent
                width: parent.width
                height: parent.height
                active: root.isLoading
                bandWidth: 0.75
                Rectangle {
                    width: parent.width
                    height: parent.height
                    color: Theme.isDark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.05)
                }
            }
        }
        Image {
            id: picture
            objectName: "discoverHeroThumbnail"
            anchors.fill: parent
            source: root.thumbnailURL.length > 0 ? CardImages.url(root.thumbnailURL) : ""
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: Math.ceil(width)
        }
    }

    // The preview fades in over the thumbnail and out again.
    states: State {
        name: "previewing"
        when: root.previewActive && root.hostsPlayer
        PropertyChanges { target: base; opacity: 0 }
    }
    transitions: Transition {
        NumberAnimation { target: base; property: "opacity"; duration: Theme.defaultQuick; easing.type: Easing.InOutQuad }
    }
}
