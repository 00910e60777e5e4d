/*
 * Answers from the published values as they stand at the call, so nothing is cached or needs
 * refreshing.
 */
#include "LumaveilWallpaper/PlayerModel.h"

namespace lumaveil {

PlayerModel::PlayerModel(QUuid id, QString screenName, QRect screenFrame, PlaylistItem originalContent, QUrl resolvedVideoURL,
    QUrl resolvedThumbnailURL, PlaybackState globalPlaybackState, bool isIndividuallyDisabled)
    : id(id)
    , screenName(std::move(screenName))
    , screenFrame(screenFrame)
    , originalContent(std::move(originalContent))
    , resolvedVideoURL(std::move(resolvedVideoURL))
    , resolvedThumbnailURL(std::move(resolvedThumbnailURL))
    , globalPlaybackState(globalPlaybackState)
    , isIndividuallyDisabled(isIndividuallyDisabled)
{
}

bool PlayerModel::shouldPlay() const
{
    // Any global state other than playing gives false whatever the flag; playing with the display
    // disabled gives false too.
    return globalPlaybackState.value() == PlaybackState::playing && !isIndividuallyDisabled.value();
}

PlaylistItem PlayerModel::resolvedContent() const
{
    // Changes a copy, so the original item keeps its URLs and nothing is published.
    PlaylistItem item = originalContent.value();
    item.url = resolvedVideoURL.value();
    item.thumbnailUrl = resolvedThumbnailURL.value();
    return item;
}

} // namespace lumaveil
