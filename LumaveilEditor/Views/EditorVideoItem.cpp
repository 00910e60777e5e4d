/*
 * Hosts a VideoView for the player the editor currently holds and carries state both ways: the
 * player's isPlaying and isMuted flags drive the video, and the video's clock is written back to
 * the player's currentTime. setEditor() subscribes to the editor, rebuild() replaces the video
 * when the player object changes, and updateActivity() starts or pauses it as shouldPlay()
 * decides. While it plays, a timer calls sync(). m_player records which player the video was built
 * for, and sync() leaves any other player untouched.
 */
#include "LumaveilEditor/Views/EditorVideoItem.h"

#include "LumaveilEditor/LumaveilEditor.h"

#include "Lumaveil/Playback/VideoView.h"
#include "Platform/Media/MpvPlayerBackend.h"
#include "Platform/Media/VideoRenderItem.h"
#include "TovraniFoundation/AppLogger.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <cmath>
#include <vector>

namespace lumaveil {

namespace {

// Returned by reference so setBackendFactory() can assign to it. Until then the function is empty,
// and makeBackend() builds the mpv engine.
EditorVideoItem::BackendFactory& installedFactory()
{
    static EditorVideoItem::BackendFactory factory;
    return factory;
}

std::unique_ptr<platform::PlayerBackend> makeBackend()
{
    if (installedFactory())
        return installedFactory()();
    platform::MpvPlayerBackend::Configuration configuration;
    configuration.host = platform::MpvPlayerBackend::Host::RenderItem;
    // The whole frame fits (letterboxed); with looping off the last frame stays on screen.
    configuration.extraOptions = {{"panscan", "0"}, {"keep-open", "yes"}};
    return std::make_unique<platform::MpvPlayerBackend>(configuration);
}

constexpr int pollIntervalMs = 50;

} // namespace

// The header only declares this struct, which keeps the Cancellable type out of it. The destructor
// therefore has to be defined in this file, where the struct is complete.
struct EditorVideoItem::Subscriptions {
    std::vector<tovrani::Cancellable> bag;
};

EditorVideoItem::EditorVideoItem(QQuickItem* parent) : QQuickItem(parent), m_subscriptions(std::make_unique<Subscriptions>())
{
    // This item paints nothing itself; the picture is a child item that fitVideoItem() places over
    // it.
    setFlag(ItemHasContents, false);
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &EditorVideoItem::sync);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &EditorVideoItem::updateActivity);
    // Comes last because it can build a video and start the timer set up above. If there is no
    // application editor it returns at once, and the item stays empty until the property is set.
    setEditor(LumaveilEditor::applicationEditor());
}

EditorVideoItem::~EditorVideoItem()
{
    // The sinks capture this, so they go before the state they would touch is taken apart.
    m_subscriptions->bag.clear();
    teardown();
}

void EditorVideoItem::setBackendFactory(BackendFactory factory)
{
    installedFactory() = std::move(factory);
}

void EditorVideoItem::setEditor(LumaveilEditor* editor)
{
    if (m_editor == editor)
        return;
    m_subscriptions->bag.clear();
    m_editor = editor;
    if (m_editor) {
        EditorPlayer& host = m_editor->editorPlayer;
        auto& bag = m_subscriptions->bag;
        bag.push_back(host.playerChanged.publisher().sink([this](const tovrani::Void&) { rebuild(); }));
        bag.push_back(host.loopingChanged.publisher().sink([this](const tovrani::Void&) { applyLooping(); }));
        // The duration's change signal.
        bag.push_back(host.itemStatusChanged.publisher().sink([this](const tovrani::Void&) { Q_EMIT playerChanged(); }));
        bag.push_back(host.playerView.trimmingChanged.publisher().sink([this](const tovrani::Void&) { Q_EMIT trimmingChanged(); }));
        // The mute rule runs on these; the picture follows the player's flag right after it.
        bag.push_back(m_editor->videoEncoder.parameters.includeAudio.publisher().sink([this](bool) { sync(); }));
        bag.push_back(m_editor->videoEncoder.sourceAsset.hasAudio.publisher().sink([this](bool) { sync(); }));
    }
    rebuild();
    Q_EMIT editorChanged();
}

// The player's flag is the wish to play; visibility, window and application state only hold it
// back. They do not change the flag, so playback picks up by itself once they allow it again.
bool EditorVideoItem::shouldPlay() const
{
    if (!m_editor || !isVisible() || !window())
        return false;
    const auto& player = m_editor->editorPlayer.playerView.player;
    return player && player->isPlaying && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void EditorVideoItem::rebuild()
{
    const auto player = m_editor ? m_editor->editorPlayer.playerView.player : nullptr;
    // The same player with its video in place is kept, so a repeated signal does not throw the
    // picture back to the start. The same player without a video, because its item or asset was
    // not there before, falls through and is tried again.
    if (player.get() == m_player && (m_video || !player))
        return;
    teardown();
    m_player = player.get();
    if (!player || !player->currentItem || !player->currentItem->asset) {
        Q_EMIT playerChanged();
        return;
    }
    const auto& asset = player->currentItem->asset;
    VideoView::Options options;
    options.capsFrameRate = false;
    options.playsAudio = true;
    if (const auto& range = asset->sourceRange())
        options.playRange = std::pair(range->start, range->end());
    m_video = std::make_unique<VideoView>(QUrl::fromLocalFile(asset->path()), 1.0, makeBackend(), options);
    // Set before updateActivity() below can start the video, so a muted player is not heard for a
    // moment.
    m_video->setMuted(player->isMuted);
    // The picture item may still be null when fitVideoItem() runs further down, so the fit is
    // repeated once the view reports its player.
    connect(m_video.get(), &VideoView::playerInstalled, this, [this] {
        fitVideoItem();
        sync();
        Q_EMIT playbackChanged();
    });
    connect(m_video.get(), &VideoView::playbackEnded, this, &EditorVideoItem::playbackDidEnd);
    m_endedAtEnd = false;
    m_position = 0;
    applyLooping();
    fitVideoItem();
    updateActivity();
    Q_EMIT playerChanged();
    Q_EMIT positionChanged();
}

void EditorVideoItem::teardown()
{
    m_poll.stop();
    m_player = nullptr;
    if (m_followedItem)
        disconnect(m_followedItem, nullptr, this, nullptr);
    m_followedItem = nullptr;
    setHasPicture(false);
    if (!m_video)
        return;
    if (QQuickItem* item = m_video->videoItem())
        item->setParentItem(nullptr);
    // Moving the video out first leaves m_video null while dispose() runs, so code reached from
    // there that checks it, such as sync() or hasPlayer(), already finds no video.
    std::unique_ptr<VideoView> video = std::move(m_video);
    video->dispose();
}

void EditorVideoItem::applyLooping()
{
    if (!m_video || !m_editor)
        return;
    const EditorPlayer& host = m_editor->editorPlayer;
    // The host loops only with its end observer installed and autoplay on.
    m_video->setLooping(host.isLoopingEnabled && host.hasPlayerItemDidEndObserver && host.autoPlays);
    Q_EMIT playbackChanged();
}

void EditorVideoItem::playbackDidEnd()
{
    if (!m_editor)
        return;
    // Lets togglePlayback() start over at 0. seek() clears it, so playing after a seek continues
    // from the chosen place.
    m_endedAtEnd = true;
    if (auto& player = m_editor->editorPlayer.playerView.player)
        player->isPlaying = false;
    if (m_video)
        m_video->pause();
    sync();
    Q_EMIT playbackChanged();
}

void EditorVideoItem::updateActivity()
{
    if (!m_video)
        return;
    if (shouldPlay()) {
        m_video->play();
        m_poll.start();
    } else {
        m_video->pause();
        m_poll.stop();
        // With the poll stopped, this picks up what has been played since its last tick, up to 50
        // ms.
        sync();
    }
    Q_EMIT playbackChanged();
}

void EditorVideoItem::sync()
{
    if (!m_editor || !m_video)
        return;
    auto& player = m_editor->editorPlayer.playerView.player;
    // When the host has swapped its player but rebuild() has not run yet, the old video is still
    // here. Its time must not be written into the new player.
    if (!player || player.get() != m_player)
        return;
    m_video->setMuted(player->isMuted);
    const double now = m_video->position();
    player->currentTime = now;
    // Compared with the last announced position, so small steps add up instead of getting lost:
    // after one step of 0.00006 s nothing is emitted, after a second one the difference is 0.00012
    // and the signal goes out.
    if (std::abs(now - m_position) > 1e-4) {
        m_position = now;
        Q_EMIT positionChanged();
    }
}

bool EditorVideoItem::isPlaying() const
{
    return m_video && m_video->isPlaying();
}

bool EditorVideoItem::isLooping() const
{
    return m_video && m_video->isLooping();
}

bool EditorVideoItem::isTrimming() const
{
    return m_editor && m_editor->editorPlayer.playerView.isTrimming();
}

double EditorVideoItem::duration() const
{
    if (!m_editor)
        return 0;
    const auto& player = m_editor->editorPlayer.playerView.player;
    if (!player || !player->currentItem)
        return 0;
    const auto& duration = player->currentItem->duration;
    // An unset or non-finite duration reads as 0, which makes seek() hold the picture at 0 and the
    // player controls count as unavailable.
    return duration && std::isfinite(*duration) ? *duration : 0.0;
}

void EditorVideoItem::seek(double seconds)
{
    if (!m_video || !std::isfinite(seconds))
        return;
    // With a duration of 8, a request for 9.5 goes to 8 and one for -1 goes to 0.
    const double held = std::clamp(seconds, 0.0, std::max(0.0, duration()));
    m_video->seek(held, true);
    m_endedAtEnd = false;
    if (m_editor && m_editor->editorPlayer.playerView.player)
        m_editor->editorPlayer.playerView.player->currentTime = held;
    // Taken over without waiting for the poll, so the knob and the time texts follow a seek in a
    // paused video at once.
    m_position = held;
    Q_EMIT positionChanged();
}

void EditorVideoItem::togglePlayback()
{
    if (!m_editor || !m_video)
        return;
    auto& player = m_editor->editorPlayer.playerView.player;
    if (!player)
        return;
    // Only the flag changes here. The seek for a restart comes before updateActivity(), so the
    // video is already back at 0 when it starts; if the item is hidden or the application
    // inactive, the flag simply waits.
    player->isPlaying = !player->isPlaying;
    // Playing again from the end starts over, as a player resting at its end does.
    if (player->isPlaying && m_endedAtEnd)
        seek(0);
    updateActivity();
}

void EditorVideoItem::finishTrimming(bool confirmed, double start, double end)
{
    // An answer that arrives when no trimming is open is ignored.
    if (!m_editor || !isTrimming())
        return;
    auto& view = m_editor->editorPlayer.playerView;
    if (!confirmed) {
        view.finishTrimming(EditorPlayerView::TrimResult::cancelButton);
        return;
    }
    const double length = duration();
    // The two ends may come in either order and may lie outside the item: with a length of 10, 7
    // and 3 become 3 to 7, and -1 and 12 become 0 to 10.
    const double from = std::clamp(std::min(start, end), 0.0, length);
    const double to = std::clamp(std::max(start, end), 0.0, length);
    view.finishTrimming(EditorPlayerView::TrimResult::okButton, std::pair(from, to));
}

void EditorVideoItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // Both changes feed shouldPlay(), through isVisible() and window(), so playback is decided
    // anew.
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateActivity();
}

void EditorVideoItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    fitVideoItem();
}

void EditorVideoItem::fitVideoItem()
{
    if (QQuickItem* item = m_video ? m_video->videoItem() : nullptr) {
        item->setParentItem(this);
        item->setPosition({0, 0});
        item->setSize(size());
        // mpv's picture says when a frame is on screen; other engines never report one.
        auto* picture = qobject_cast<platform::VideoRenderItem*>(item);
        // This method runs again on every resize. Without the comparison each run would add one
        // more connection to the same picture item.
        if (picture && item != m_followedItem) {
            m_followedItem = item;
            connect(picture, &platform::VideoRenderItem::framePresented, this, [this] { setHasPicture(true); });
        }
    }
}

void EditorVideoItem::setHasPicture(bool hasPicture)
{
    // Frames keep being presented while the video plays; the comparison turns them into a single
    // signal for the first one.
    if (hasPicture == m_hasPicture)
        return;
    m_hasPicture = hasPicture;
    Q_EMIT hasPictureChanged();
}

} // namespace lumaveil
