/*
 * Builds a fresh player and item for each asset, loads the duration in the background, and
 * coordinates looping with trimming. An asset flows from setAsset through setupPlayer into
 * playerView, and the item becomes trimmable once its loaded duration is positive. Trimming
 * suspends looping and restores it when the view reports a result. Work that finishes later checks
 * m_alive before touching the player object.
 */
#include "LumaveilEditor/Editor/EditorPlayer.h"

#include "TovraniFoundation/Concurrency/OffMain.h"

#include "TovraniFoundation/AppLogger.h"

namespace lumaveil {

void EditorPlayerView::finishTrimming(TrimResult result, std::optional<std::pair<double, double>> range)
{
    // The range is applied only on confirmation; cancelling leaves the item's earlier end times as
    // they were.
    if (result == TrimResult::okButton && range && player && player->currentItem) {
        player->currentItem->reversePlaybackEndTime = range->first;
        player->currentItem->forwardPlaybackEndTime = range->second;
    }
    // The handler is taken out of the member before anything is notified, so it runs at most once
    // and may itself start another trimming session.
    auto handler = std::exchange(m_trimHandler, nullptr);
    trimmingChanged.send({});
    if (handler)
        handler(result);
}

EditorPlayer::EditorPlayer() = default;

void EditorPlayer::setAsset(platform::MediaAssetRef asset)
{
    // Trimming controls belong to the item they opened on: a new asset (or none) closes them unanswered.
    cancelTrimming();
    // Set only after the cancellation, whose handler may turn looping back on; that still acts on
    // the old player, and setupPlayer then starts over.
    m_asset = std::move(asset);
    setupPlayer();
}

void EditorPlayer::setupPlayer()
{
    // Runs before the null check, so clearing the asset also ends looping on the item that stays
    // in the player.
    removeEndObserver();
    if (!m_asset)
        return;
    auto player = std::make_shared<EditorPlaybackPlayer>();
    auto item = std::make_shared<EditorPlayerItem>(m_asset);
    player->currentItem = item;
    playerView.player = player;
    // The callback gets the player before looping, playback or muting is applied, and before the
    // duration is known.
    if (onPlayerReady)
        onPlayerReady(player);
    if (isLoopingEnabled)
        setupLooping();
    if (autoPlays)
        player->isPlaying = true;
    else
        player->isMuted = true;
    playerChanged.send({});
    // The item becomes ready once its duration is known, as a player item does after loading.
    tovrani::spawn(
        [](EditorPlayer* host, std::weak_ptr<bool> alive, std::shared_ptr<EditorPlayerItem> item) -> tovrani::Task<> {
            // The coroutine receives its data as parameters, which are copied into its frame,
            // rather than as captures, which would die with the temporary lambda. It owns the
            // item, but host is a raw pointer and may be used only after alive has been locked.
            try {
                auto asset = item->asset;
                auto awaited1 = tovrani::offMain([asset] { return asset->loadDuration(); });
                const double duration = co_await std::move(awaited1);
                item->duration = duration;
                item->status = EditorPlayerItem::Status::readyToPlay;
            } catch (const std::exception&) {
                // A failed load also reaches the notification below, so observers hear of both
                // outcomes.
                item->status = EditorPlayerItem::Status::failed;
            }
            // Views that show the duration learn it now; an item replaced meanwhile says nothing.
            if (alive.lock() && host->playerView.player && host->playerView.player->currentItem == item)
                host->itemStatusChanged.send({});
        }(this, m_alive, item),
        QStringLiteral("EditorPlayer.setupPlayer"));
}

void EditorPlayer::setupLooping()
{
    // The end-of-item observer exists only for a current item; the picture (EditorVideoItem) loops on it.
    if (!playerView.player || !playerView.player->currentItem)
        return;
    hasPlayerItemDidEndObserver = true;
    loopingChanged.send({});
}

void EditorPlayer::setLoopingEnabled(bool isEnabled)
{
    // The wish is stored even when there is no item yet; setupPlayer acts on it once an asset
    // arrives.
    isLoopingEnabled = isEnabled;
    if (isEnabled) {
        setupLooping();
    } else {
        removeEndObserver();
        loopingChanged.send({});
    }
}

void EditorPlayer::beginTrimming(EditorPlayerView::TrimHandler handler)
{
    if (!canBeginTrimming()) {
        tovrani::logWarn("Cannot begin trimming - player not ready");
        return;
    }
    const bool wasLooping = isLoopingEnabled;
    if (wasLooping)
        setLoopingEnabled(false);
    // The view's handler can outlive this object, so it holds a weak reference and returns early,
    // without calling the caller's handler, once the object is gone.
    std::weak_ptr<bool> alive = m_alive;
    playerView.beginTrimming([this, alive, wasLooping, handler = std::move(handler)](EditorPlayerView::TrimResult result) {
        if (alive.expired())
            return;
        switch (result) {
        case EditorPlayerView::TrimResult::okButton: tovrani::logDebug("Trimming completed"); break;
        case EditorPlayerView::TrimResult::cancelButton: tovrani::logDebug("Trimming cancelled"); break;
        default: tovrani::logWarn("Unknown trimming result");
        }
        // Looping is restored for every result, and before the caller's handler runs, so that
        // handler sees the player in its usual state.
        if (wasLooping)
            setLoopingEnabled(true);
        if (handler)
            handler(result);
    });
}

void EditorPlayer::cancelTrimming()
{
    // The waiting handler is still called, with cancelButton as its result.
    if (playerView.isTrimming())
        playerView.finishTrimming(EditorPlayerView::TrimResult::cancelButton);
}

bool EditorPlayer::canBeginTrimming() const
{
    // Without an asset the player keeps its last item, which is no longer anything to trim.
    const auto& player = playerView.player;
    if (!m_asset || !player || !player->currentItem) {
        tovrani::logDebug("Cannot trim: no player or player item");
        return false;
    }
    const auto& item = *player->currentItem;
    // Readiness alone is not enough: an item that loaded with a duration of 0 is readyToPlay but
    // leaves no range to trim.
    const bool ready = item.status == EditorPlayerItem::Status::readyToPlay && item.duration && *item.duration > 0;
    if (!ready)
        tovrani::logDebug(QStringLiteral("Cannot trim: status=%1, duration=%2").arg(int(item.status)).arg(item.duration.value_or(0)));
    return ready;
}

} // namespace lumaveil
