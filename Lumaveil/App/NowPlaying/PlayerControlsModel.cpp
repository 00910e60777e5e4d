/*
 * Splits the player manager's configuration into two mirrored values, the playback state and
 * whether a skip is possible, so each signal fires only when its own value changes. The button
 * methods store nothing here: they call the managers, and the buttons change once a new
 * configuration is published.
 */
#include "Lumaveil/App/NowPlaying/PlayerControlsModel.h"

#include "Lumaveil/App/NowPlaying/NowPlayingMirror.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/Playback/PlayerManager.h"

#include <QPointer>

namespace lumaveil {

PlayerControlsModel::PlayerControlsModel(QObject* parent) : PlayerControlsModel(NowPlayingContext::shared(), parent) {}

PlayerControlsModel::PlayerControlsModel(NowPlayingContext context, QObject* parent) : QObject(parent), m_context(context)
{
    using Model = PlayerControlsModel;
    const auto configurations = m_context.player->configuration().publisher();
    mirrorPublished(this, configurations.map([](const PlayerConfiguration& c) { return c.playbackState; }), &Model::m_playbackState,
        &Model::playbackStateChanged, m_subscriptions);
    mirrorPublished(this, configurations.map([](const PlayerConfiguration& c) { return skipPossible(c); }), &Model::m_canSkip, &Model::canSkipChanged,
        m_subscriptions);
}

bool PlayerControlsModel::skipPossible(const PlayerConfiguration& configuration)
{
    // Mirrored, the individual queues do not count. Otherwise one queue must hold two items by
    // itself: queues of 1 and 3 give true, queues of 1 and 1 give false.
    if (configuration.mode == DisplayMode::mirrored)
        return configuration.mirrored.items.size() > 1;
    for (const auto& [display, queue] : configuration.individual)
        if (queue.items.size() >= 2)
            return true;
    return false;
}

QString PlayerControlsModel::playSymbol() const
{
    // Symbol and help text name what a click will do, so any state other than playing offers play.
    return isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString PlayerControlsModel::playHelp() const
{
    return isPlaying() ? tr("Stop playback") : tr("Resume playback");
}

void PlayerControlsModel::previous()
{
    m_context.playlists->previous();
}

void PlayerControlsModel::togglePlayback()
{
    m_context.player->toggleGlobalPlayback();
}

void PlayerControlsModel::next()
{
    PlaylistManager& playlists = *m_context.playlists;
    playlists.logQueueState(QStringLiteral("skip() called"));
    playlists.advance();
    playlists.logQueueState(QStringLiteral("skip() after advance"));
}

} // namespace lumaveil
