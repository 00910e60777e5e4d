#pragma once

// One tab of the player bar: what plays on one display (thumbnail, the display's name over the
// playlist or title, the desktop speed when it is not normal).

#include "Lumaveil/App/NowPlaying/NowPlayingContext.h"
#include "Lumaveil/Playback/Playlist.h"
#include "Lumaveil/Playback/PlayerArrangement.h"
#include "Lumaveil/Playback/PlayerConfiguration.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace lumaveil {

class PlayerTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player bar")
    Q_PROPERTY(QString playerId READ playerId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QUrl thumbnailUrl READ thumbnailUrl NOTIFY changed)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail NOTIFY changed)
    Q_PROPERTY(bool showsSpeed READ showsSpeed NOTIFY changed)
    Q_PROPERTY(QString speedLabel READ speedLabel NOTIFY changed)
    Q_PROPERTY(QString speedHelp READ speedHelp NOTIFY changed)
    Q_PROPERTY(bool hasProblem READ hasProblem NOTIFY changed)

public:
    // What the tab shows, derived from its states.
    struct Display {
        QString title;
        QString subtitle;
        QUrl thumbnailUrl;
        std::optional<double> speed;
        // The subtitle is the agent's reason why the display does not show its item.
        bool hasProblem = false;
        bool operator==(const Display&) const = default;
    };

    PlayerTabModel(NowPlayingContext context, PlayerItem playerItem, QObject* parent = nullptr);

    // `problems` are the agent's reports by display UUID text; one for this display (any display while
    // mirrored) takes the subtitle's place.
    static Display derive(const PlayerItem& playerItem, const std::optional<PlaylistItem>& playlistItem, const PlayerConfiguration& configuration,
        const std::vector<Playlist>& playlists, double speed, const PlaybackProblems& problems = {});
    // The playing item of the arrangement's player with this id; none when no player matches.
    static std::optional<PlaylistItem> currentItem(const PlayerArrangement& arrangement, const QUuid& playerId);

    const PlayerItem& playerItem() const { return m_playerItem; }
    // The bar hands the tab another display (the selected tab follows the selection); the playing item is
    // taken from that display's player.
    void setPlayerItem(PlayerItem playerItem);

    const std::optional<PlaylistItem>& playlistItem() const { return m_playlistItem; }
    const PlayerConfiguration& configuration() const { return m_configuration; }

    QString playerId() const { return m_playerItem.id().toString(QUuid::WithoutBraces).toUpper(); }
    QString title() const { return m_display.title; }
    QString subtitle() const { return m_display.subtitle; }
    QUrl thumbnailUrl() const { return m_display.thumbnailUrl; }
    bool hasThumbnail() const { return !m_display.thumbnailUrl.isEmpty(); }
    bool showsSpeed() const { return m_display.speed.has_value(); }
    bool hasProblem() const { return m_display.hasProblem; }
    QString speedLabel() const;
    QString speedHelp() const;

Q_SIGNALS:
    // Any shown value changed.
    void changed();
    // A state took a new value (a repeated value assigns nothing).
    void playlistItemChanged();
    void configurationChanged();

private:
    void refresh();

    NowPlayingContext m_context;
    PlayerItem m_playerItem;
    std::optional<PlaylistItem> m_playlistItem;
    PlayerConfiguration m_configuration;
    Display m_display;
    PlaybackProblems m_problems;
    std::vector<tovrani::Cancellable> m_subscriptions;
};

} // namespace lumaveil
