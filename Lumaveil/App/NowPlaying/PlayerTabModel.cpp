/*
 * Combines a display's player item, its playing item, the configuration, playlists, speeds and
 * reported problems into the few values a tab shows. Subscriptions and setPlayerItem() update the
 * stored inputs and end in refresh(), which reads playlists and speed afresh, calls the pure
 * function derive() and emits changed() only when the result differs. State signals such as
 * playlistItemChanged go out before that refresh, so their listeners can still read the previous
 * title and subtitle.
 */
#include "Lumaveil/App/NowPlaying/PlayerTabModel.h"

#include "Lumaveil/App/NowPlaying/NowPlayingMirror.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "TovraniFoundation/GraphemeText.h"

#include <QPointer>

namespace lumaveil {

namespace {

// A catalog title may be any length; the tab cuts it at its edge, its tooltip shows it whole.
constexpr qsizetype maxShownTitleLength = 200;

} // namespace

PlayerTabModel::PlayerTabModel(NowPlayingContext context, PlayerItem playerItem, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_playerItem(std::move(playerItem))
    , m_configuration(context.player->configuration().value())
{
    // Set without a signal and before the subscriptions, so the mirror below compares against the
    // item the bar handed over.
    m_playlistItem = m_playerItem.state.currentItem;
    using Model = PlayerTabModel;
    QPointer<PlayerTabModel> self(this);
    // The display the tab stands for when the arrangement comes: the bar may have handed it another one.
    mirrorPublished(this, m_context.player->current().publisher().map([self](const PlayerArrangement& a) {
        return self ? currentItem(a, self->m_playerItem.id()) : std::optional<PlaylistItem>();
    }),
        &Model::m_playlistItem, &Model::playlistItemChanged, m_subscriptions, &Model::refresh);
    mirrorPublished(
        this, m_context.player->configuration().publisher(), &Model::m_configuration, &Model::configurationChanged, m_subscriptions, &Model::refresh);
    // The delivered map is not kept: refresh() asks for the speed of the current item, so any
    // change of the map is just a cue to derive again.
    m_context.player->speedPreferences()
        .values()
        .publisher()
        .sink([self](const PlaybackSpeedMap&) {
            if (self)
                self->refresh();
        })
        .store(m_subscriptions);
    // The agent's reports of displays it cannot show their items on.
    SharedSettings::makePlaybackProblemsKey(m_context.player->suite())
        .changes(true)
        .sink([self](const platform::KeyChange<PlaybackProblems>& change) {
            if (!self)
                return;
            self->m_problems = change.newValue;
            self->refresh();
        })
        .store(m_subscriptions);
    // Without a playlist manager the tab still works; no playlist name is found and the subtitle
    // falls back to the item's title.
    if (m_context.playlists)
        m_context.playlists->allPlaylists()
            .publisher()
            .sink([self](const std::vector<Playlist>&) {
                if (self)
                    self->refresh();
            })
            .store(m_subscriptions);
    refresh();
}

std::optional<PlaylistItem> PlayerTabModel::currentItem(const PlayerArrangement& arrangement, const QUuid& playerId)
{
    // A matching player that plays nothing returns an empty optional too, so callers cannot tell
    // it from a missing player.
    for (const PlayerItem& item : arrangement.items())
        if (item.id() == playerId)
            return item.state.currentItem;
    return std::nullopt;
}

PlayerTabModel::Display PlayerTabModel::derive(const PlayerItem& playerItem, const std::optional<PlaylistItem>& playlistItem,
    const PlayerConfiguration& configuration, const std::vector<Playlist>& playlists, double speed, const PlaybackProblems& problems)
{
    const bool mirrored = configuration.mode == DisplayMode::mirrored;
    // Points into `configuration` without copying, and stays null for a display that has no queue
    // of its own.
    const PlayerQueue* queue = nullptr;
    if (mirrored) {
        queue = &configuration.mirrored;
    } else if (const auto it = configuration.individual.find(playerItem.id()); it != configuration.individual.end()) {
        queue = &it->second;
    }

    Display display;
    display.title = mirrored ? tr("All Displays") : (playerItem.screen() ? playerItem.screen()->localizedName() : QString());
    std::optional<QString> playlistName;
    if (queue && queue->sourcePlaylistId)
        for (const Playlist& playlist : playlists)
            if (playlist.id == *queue->sourcePlaylistId) {
                playlistName = playlist.name;
                break;
            }
    // The playlist's name wins over the item's title, and "Not Playing" comes last. A source id
    // that matches no playlist leaves the name empty, so the title is used.
    if (playlistName)
        display.subtitle = *playlistName;
    else if (playlistItem)
        display.subtitle = tovrani::elidedText(playlistItem->title, maxShownTitleLength);
    else
        display.subtitle = tr("Not Playing");
    std::optional<QString> problem;
    // Mirrored, one tab stands for all displays, so the first report in map order is shown. Per
    // display the lookup needs the upper-case hyphenated id, the same text playerId() gives.
    if (mirrored) {
        if (!problems.empty())
            problem = problems.begin()->second;
    } else if (const auto it = problems.find(playerItem.id().toString(QUuid::WithoutBraces).toUpper()); it != problems.end()) {
        problem = it->second;
    }
    // Runs after the subtitle is chosen in order to replace it, and only during playback; paused
    // or stopped, the tab keeps its usual subtitle.
    if (problem && configuration.playbackState == PlaybackState::playing) {
        display.subtitle = *problem;
        display.hasProblem = true;
    }
    if (playlistItem) {
        display.thumbnailUrl = playlistItem->thumbnailUrl;
        // Normal speed leaves the optional empty, which hides the label: 1.0 shows nothing, 0.5 is
        // stored and shown. Without an item neither speed nor thumbnail is set.
        if (speed != 1.0)
            display.speed = speed;
    }
    return display;
}

void PlayerTabModel::setPlayerItem(PlayerItem playerItem)
{
    if (playerItem == m_playerItem)
        return;
    m_playerItem = std::move(playerItem);
    // The new id must already be stored here. The manager's current arrangement is asked first,
    // and the state carried by the handed-over item serves only when that yields nothing.
    std::optional<PlaylistItem> item = currentItem(m_context.player->current().value(), m_playerItem.id());
    if (!item)
        item = m_playerItem.state.currentItem;
    if (item != m_playlistItem) {
        m_playlistItem = std::move(item);
        Q_EMIT playlistItemChanged();
    }
    refresh();
}

QString PlayerTabModel::speedLabel() const
{
    return m_display.speed ? PlaybackSpeed::label(*m_display.speed) : QString();
}

QString PlayerTabModel::speedHelp() const
{
    return m_playlistItem ? tr("Desktop speed for %1").arg(tovrani::elidedText(m_playlistItem->title, maxShownTitleLength)) : QString();
}

void PlayerTabModel::refresh()
{
    // A named empty list gives the reference below something to bind to that lives until derive()
    // returns.
    const std::vector<Playlist> none;
    const std::vector<Playlist>& playlists = m_context.playlists ? m_context.playlists->allPlaylists().value() : none;
    const double speed = m_playlistItem ? m_context.player->speedPreferences().speed(m_playlistItem->lumaveilId) : 1.0;
    Display display = derive(m_playerItem, m_playlistItem, m_configuration, playlists, speed, m_problems);
    // Many inputs can change without altering what is shown, such as another playlist's name;
    // stopping here spares the views a needless changed().
    if (display == m_display)
        return;
    m_display = std::move(display);
    Q_EMIT changed();
}

} // namespace lumaveil
