#pragma once

#include "Lumaveil/Playback/PlaybackSpeedPreferences.h"
#include "Lumaveil/Playback/PlayerArrangement.h"
#include "Lumaveil/Playback/SharedSettings.h"
#include "Platform/Screens/ScreenProvider.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace lumaveil {

// The player-control service both programs run over the stored player configuration: it keeps a
// published copy of the configuration, turns it and the present screens into the player arrangement,
// tracks the selected player and carries out every playback command.
//
// Every command is one atomic read-modify-write of the stored configuration (under the suite's lock,
// on a fresh read), so a command of one program never silently undoes a concurrent change of the other.
// Main thread only.
class PlayerManager : public QObject {
    Q_OBJECT

public:
    PlayerManager(platform::UserDefaults& suite, bool observeScreens, platform::ScreenProvider& screensProvider,
        tovrani::Clock& clock = tovrani::Clock::system(), QObject* parent = nullptr);
    ~PlayerManager() override;

    // The program's one manager: the shared suite, screen observation on, the system's screens.
    static PlayerManager& shared();

    PlaybackSpeedPreferences& speedPreferences() { return *m_speedPreferences; }
    // The suite the configuration is stored in.
    platform::UserDefaults& suite() const { return m_configKey.suite(); }

    // The copy of the stored configuration this manager saved or read last.
    const tovrani::Published<PlayerConfiguration>& configuration() const { return m_configuration; }
    // Replaces the published copy only: nothing is stored and the arrangement is not recomputed.
    virtual void setConfiguration(PlayerConfiguration configuration);
    const tovrani::Published<PlayerArrangement>& current() const { return m_current; }
    const tovrani::Published<std::optional<QUuid>>& selectedPlayerID() const { return m_selectedPlayerID; }
    const tovrani::Published<QSet<QString>>& currentlyPlaying() const { return m_currentlyPlaying; }
    std::optional<QUuid> lastSelectedPlayerID() const { return m_lastSelectedPlayerID; }
    virtual void setLastSelectedPlayerID(std::optional<QUuid> id) { m_lastSelectedPlayerID = id; }

    virtual void updateSelection();
    virtual void update();

    virtual void setPlaybackMode(const PlaybackMode& mode);
    virtual void setPlaybackMode(const PlaybackMode& mode, const QUuid& display);
    virtual void setShuffled(bool shuffled);
    virtual void setShuffled(bool shuffled, const QUuid& display);
    // Sets the flag and reorders (or restores the source playlist's order), keeping the current item.
    virtual void applyShuffle(bool shuffled, PlayerQueue& queue);
    virtual void setDisplayMode(DisplayMode mode);
    virtual void play(const PlaylistItem& item, std::optional<QUuid> player = std::nullopt);
    virtual void removeItem(const QString& lumaveilId);
    virtual void togglePlayerDisabled(const QUuid& display);
    virtual void toggleGlobalPlayback();
    virtual void setPlaybackState(PlaybackState state);
    virtual PlayerConfiguration ensureEnabledDisplay(PlayerConfiguration configuration);

    virtual void persistCurrentState();
    // Stores the configuration, takes it as the published copy when it differs, and recomputes.
    virtual void save(const PlayerConfiguration& configuration);
    // The user's choice of a player: ignored for none, the present selection or an unknown id.
    virtual void selectPlayer(std::optional<QUuid> id);

Q_SIGNALS:
    // Before any published field changes.
    void objectWillChange();
    void configurationChanged();
    void currentChanged();
    void selectedPlayerIDChanged();
    void currentlyPlayingChanged();

protected:
    virtual void setupObservers(bool observeScreens);

private:
    // Runs `change` on the stored configuration under the suite's lock; when it returns true the result
    // is stored and the manager brought up to date as save() does.
    void modifyStored(const std::function<bool(PlayerConfiguration&)>& change);
    void adopt(const PlayerConfiguration& saved);
    void updateCurrentlyPlaying();
    QList<QUuid> arrangedIdentifiers() const;
    void assignConfiguration(PlayerConfiguration configuration);
    void assignCurrent(PlayerArrangement arrangement);
    void assignSelection(std::optional<QUuid> id);

    platform::ScreenProvider& m_screensProvider;
    tovrani::Clock& m_clock;
    PlaybackSpeedPreferences* m_speedPreferences;
    PlayerConfigurationKey m_configKey;
    PlaylistsKey m_playlistsKey;
    tovrani::Published<PlayerConfiguration> m_configuration;
    tovrani::Published<PlayerArrangement> m_current;
    tovrani::Published<std::optional<QUuid>> m_selectedPlayerID;
    tovrani::Published<QSet<QString>> m_currentlyPlaying;
    std::optional<QUuid> m_lastSelectedPlayerID;
    std::vector<tovrani::Cancellable> m_cancellables;
};

} // namespace lumaveil
