#pragma once

#include "Platform/Media/MediaAsset.h"

#include "TovraniFoundation/Publisher.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumaveil {

// What the editor drives of its player view, without a window: the player and its current item (with
// the trim the user chose as its reverse and forward playback end times) and the interactive trimming.
// The editor views give it a picture later.
class EditorPlayerItem {
public:
    enum class Status { unknown, readyToPlay, failed };

    explicit EditorPlayerItem(platform::MediaAssetRef asset) : asset(std::move(asset)) {}

    platform::MediaAssetRef asset;
    Status status = Status::unknown;
    // Seconds; absent until loaded.
    std::optional<double> duration;
    std::optional<double> reversePlaybackEndTime;
    std::optional<double> forwardPlaybackEndTime;
};

class EditorPlaybackPlayer {
public:
    std::shared_ptr<EditorPlayerItem> currentItem;
    bool isMuted = false;
    bool isPlaying = false;
    double currentTime = 0;
    double preferredMaximumWidth = 1280;
    double preferredMaximumHeight = 720;
};

class EditorPlayerView {
public:
    enum class TrimResult { okButton, cancelButton, other };
    using TrimHandler = std::function<void(TrimResult)>;

    std::shared_ptr<EditorPlaybackPlayer> player;

    // Shows the trimming controls; `handler` gets the user's answer.
    void beginTrimming(TrimHandler handler)
    {
        m_trimHandler = std::move(handler);
        trimmingChanged.send({});
    }
    bool isTrimming() const { return static_cast<bool>(m_trimHandler); }
    // The trimming controls' answer: the chosen range (in the item's timeline) with OK, or Cancel.
    void finishTrimming(TrimResult result, std::optional<std::pair<double, double>> range = std::nullopt);

    // Sent when the trimming controls open or close.
    tovrani::PassthroughSubject<tovrani::Void> trimmingChanged;

private:
    TrimHandler m_trimHandler;
};

class EditorPlayer {
public:
    EditorPlayer();

    EditorPlayerView playerView;
    bool isLoopingEnabled = true;
    bool hasPlayerItemDidEndObserver = false;
    std::function<void(std::shared_ptr<EditorPlaybackPlayer>)> onPlayerReady;
    bool autoPlays = true;

    const platform::MediaAssetRef& asset() const { return m_asset; }
    // Assigning the asset rebuilds the player.
    void setAsset(platform::MediaAssetRef asset);

    void setupPlayer();
    void setupLooping();
    void setLoopingEnabled(bool isEnabled);
    void removeEndObserver() { hasPlayerItemDidEndObserver = false; }
    // There is an asset, and its item is ready to play and has a positive duration.
    bool canBeginTrimming() const;
    // Opens the trimming controls when the item is ready; looping rests while they are open.
    void beginTrimming(EditorPlayerView::TrimHandler handler);
    // Closes open trimming controls unanswered (their handler gets Cancel).
    void cancelTrimming();

    // Sent after a new player was built for an asset.
    tovrani::PassthroughSubject<tovrani::Void> playerChanged;
    // Sent when looping is switched on or off.
    tovrani::PassthroughSubject<tovrani::Void> loopingChanged;
    // Sent when the current item has loaded (its duration and status are known) or failed to.
    tovrani::PassthroughSubject<tovrani::Void> itemStatusChanged;

private:
    platform::MediaAssetRef m_asset;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace lumaveil
