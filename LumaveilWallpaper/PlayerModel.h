#pragma once

#include "Lumaveil/Playback/PlaybackState.h"
#include "Lumaveil/Playback/PlaylistItem.h"
#include "TovraniFoundation/Publisher.h"

#include <QRect>
#include <QUrl>
#include <QUuid>

namespace lumaveil {

// The per-display state the coordinator publishes and the display's player binds to. Every assignment
// publishes, also of an equal value. Main thread only.
class PlayerModel {
public:
    PlayerModel(QUuid id, QString screenName, QRect screenFrame, PlaylistItem originalContent, QUrl resolvedVideoURL, QUrl resolvedThumbnailURL,
        PlaybackState globalPlaybackState, bool isIndividuallyDisabled);

    const QUuid id;
    const QString screenName;
    tovrani::Published<QRect> screenFrame;
    tovrani::Published<PlaylistItem> originalContent;
    tovrani::Published<QUrl> resolvedVideoURL;
    tovrani::Published<QUrl> resolvedThumbnailURL;
    tovrani::Published<PlaybackState> globalPlaybackState;
    tovrani::Published<bool> isIndividuallyDisabled;

    bool shouldPlay() const;
    // The original item with the resolved video and thumbnail.
    PlaylistItem resolvedContent() const;
};

} // namespace lumaveil
